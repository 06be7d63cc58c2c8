// chartfont.dat: the size as written, and every damaged form read as "follows the screen" with
// its reason; bytes at the offsets of its layout.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "core/Files.h"
#include "core/Le.h"
#include "inds/ChartFont.h"
#include "support/TempDir.h"

namespace fw::inds::test {
namespace {

// Builds a chart font image by hand, magic first and then version and size at their layout
// offsets, with any other byte left zero. The test below compares the saver's output with such an
// image and feeds altered ones to the loader, so a layout change shared by saver and loader still
// shows. The magic must supply at least four bytes.
std::vector<uint8_t> Bytes(const char* magic, uint32_t version, int32_t size) {
  std::vector<uint8_t> b(chart_font_layout::kFileSize);
  std::memcpy(b.data(), magic, 4);
  core::PutU32(b.data() + chart_font_layout::kVersion, version);
  core::PutI32(b.data() + chart_font_layout::kSize, size);
  return b;
}

TEST(ChartFont, ReadsWhatWasWrittenAndSaysWhyNot) {
  fw::test::TempDir dir;
  const auto file = dir.path() / "chartfont.dat";
  EXPECT_EQ(LoadChartFontSize(file), kScreenChartFont);  // absent
  EXPECT_EQ(ChartFontProblem(file), "");
  // 0 is accepted although it lies outside 60 to 200, whose two ends are tried as well. 200 must
  // stay last, because the byte comparison below expects it.
  for (int32_t size : {0, 60, 90, 200}) {
    ASSERT_TRUE(SaveChartFontSize(file, size));
    EXPECT_EQ(LoadChartFontSize(file), size);
    EXPECT_EQ(ChartFontProblem(file), "");
  }
  EXPECT_FALSE(SaveChartFontSize(file, 59));
  EXPECT_FALSE(SaveChartFontSize(file, 201));
  // The refused 59 and 201 must have left the earlier file untouched; reading up to 64 bytes would
  // also reveal trailing extras.
  EXPECT_EQ(core::ReadFileBytes(file, 64), Bytes("FWCF", 1, 200));

  // Valid except for its 13th byte, so only the length can be the reason for refusal.
  auto padded = Bytes("FWCF", 1, 90);
  padded.push_back(0);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* problem;
  } cases[] = {
      {"short", std::vector<uint8_t>(7, 0), "too short: 7 bytes"},
      {"long", padded, "longer than 12 bytes"},
      {"another file", Bytes("FWNT", 1, 90), "not a chart font file"},
      {"a later version", Bytes("FWCF", 2, 90), "unknown version 2"},
      {"too small", Bytes("FWCF", 1, 59), "size 59 outside 60 to 200"},
      {"too large", Bytes("FWCF", 1, 5000), "size 5000 outside 60 to 200"},
      {"negative", Bytes("FWCF", 1, -90), "size -90 outside 60 to 200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(core::WriteFileAtomically(file, c.bytes));
    std::string problem;
    // An absent file gives this same value, so the reason text is what tells damage apart.
    EXPECT_EQ(LoadChartFontSize(file, &problem), kScreenChartFont);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(ChartFontProblem(file), c.problem);
  }
  EXPECT_EQ(ChartFontPathBeside(dir.path() / "profiles" / "default" / "chart.chr"),
            dir.path() / "profiles" / "chartfont.dat");
}

}  // namespace
}  // namespace fw::inds::test
