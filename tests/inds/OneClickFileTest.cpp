// <profile>-oneclick.dat: the state as written, bytes at the offsets of its layout, and every
// damaged form read as the unarmed default with its reason.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Files.h"
#include "core/Le.h"
#include "inds/OneClickFile.h"
#include "support/TempDir.h"

namespace fw::inds::test {
namespace {

// Builds the expected file image without going through SaveOneClick, so a layout slip in the
// writer can't hide itself. Nothing is validated, which lets the damaged cases below use it too.
// Exactly four bytes of magic are copied, without the terminator.
std::vector<uint8_t> Bytes(const char* magic, uint32_t version, uint32_t flags, int32_t volume) {
  std::vector<uint8_t> b(one_click_layout::kFileSize);
  std::memcpy(b.data(), magic, 4);
  core::PutU32(b.data() + one_click_layout::kVersion, version);
  core::PutU32(b.data() + one_click_layout::kFlags, flags);
  core::PutI32(b.data() + one_click_layout::kVolume, volume);
  return b;
}

TEST(OneClickFile, ReadsWhatWasWrittenAndSaysWhyNot) {
  fw::test::TempDir dir;
  const auto file = OneClickPathBeside(dir.path() / "default" / "chart.chr");
  EXPECT_EQ(file, dir.path() / "default" / "chart-oneclick.dat");
  EXPECT_EQ(LoadOneClick(file), OneClickState{});  // absent: hidden, unarmed, one lot
  EXPECT_EQ(OneClickProblem(file), "");
  // Order matters: the state saved last is the one whose raw bytes are compared after the loop.
  for (const OneClickState& s : {OneClickState{true, false, false, 1}, OneClickState{true, true, true, 250},
                                 OneClickState{false, false, true, 1000000}}) {
    ASSERT_TRUE(SaveOneClick(file, s));
    EXPECT_EQ(LoadOneClick(file), s);
    EXPECT_EQ(OneClickProblem(file), "");
  }
  // Only the third field is set, giving flag 4; the first is 1 and the second 2. The read limit of
  // 64 exceeds the 16-byte file, so stray trailing bytes would fail the comparison.
  EXPECT_EQ(core::ReadFileBytes(file, 64), Bytes("FWOC", 1, 4, 1000000));
  EXPECT_FALSE(SaveOneClick(file, {true, true, false, 100}));  // armed, never asked
  EXPECT_FALSE(SaveOneClick(file, {true, false, false, 0}));
  EXPECT_FALSE(SaveOneClick(file, {true, false, false, 1000001}));

  auto padded = Bytes("FWOC", 1, 1, 100);
  padded.push_back(0);
  // Image rows are valid except for one fault, so the reason is unambiguous: flags 9 is 8 + 1,
  // where 8 is unknown, and 3 is armed without 4. The short row also lacks the magic, so length
  // must be checked first.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* problem;
  } cases[] = {
      {"short", std::vector<uint8_t>(15, 0), "too short: 15 bytes"},
      {"long", padded, "longer than 16 bytes"},
      {"another file", Bytes("FWCF", 1, 1, 100), "not a one-click file"},
      {"a later version", Bytes("FWOC", 2, 1, 100), "unknown version 2"},
      {"an unknown flag", Bytes("FWOC", 1, 9, 100), "unknown flags 9"},
      {"armed unasked", Bytes("FWOC", 1, 3, 100), "armed without the notice accepted"},
      {"no volume", Bytes("FWOC", 1, 1, 0), "volume 0 outside 1 to 1000000"},
      {"negative volume", Bytes("FWOC", 1, 1, -5), "volume -5 outside 1 to 1000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written raw, since SaveOneClick refuses states such as volume 0.
    ASSERT_TRUE(core::WriteFileAtomically(file, c.bytes));
    std::string problem;
    EXPECT_EQ(LoadOneClick(file, &problem), OneClickState{});
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(OneClickProblem(file), c.problem);
  }
}

}  // namespace
}  // namespace fw::inds::test
