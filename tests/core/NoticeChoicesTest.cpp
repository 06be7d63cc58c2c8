// The notification choices file: every kind on without a file, the bytes at their offsets, a
// round trip that keeps unknown bits, and damaged files refused with their reason.
#include <gtest/gtest.h>

#include <fstream>

#include "core/Files.h"
#include "core/NoticeChoices.h"
#include "support/TempDir.h"

namespace fw::core {
namespace {

// Round-trips the notification choices through a temporary folder and compares both the bytes on
// disk and the loaded bit mask. A load returns the choices and reports why it fell back to the
// defaults; that text stays empty on success and for a missing file. Damaged files are written
// raw, past the saver, so that the loader meets them byte for byte.
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(NoticeChoicesTest, MissingFileTurnsEveryKindOn) {
  test::TempDir dir;
  std::string problem;
  const NoticeChoices c = LoadNoticeChoices(dir.path() / "notifications.dat", &problem);
  EXPECT_EQ(c.kinds, kAllNoticeKinds);
  EXPECT_EQ(problem, "");
}

TEST(NoticeChoicesTest, WrittenBytesAndRoundTrip) {
  test::TempDir dir;
  const auto file = dir.path() / "notifications.dat";
  NoticeChoices c;
  c.Set(NoticeNewMail, false);
  c.Set(NoticeAlert, false);
  // Neither the save nor the load may mask the kinds down to the known bits, or this one would be
  // lost.
  c.kinds |= 0x100;  // a later version's kind
  ASSERT_TRUE(SaveNoticeChoices(file, c));
  // The limit of 64 exceeds the 12 bytes expected, so surplus output would show in the comparison.
  const auto bytes = ReadFileBytes(file, 64);
  ASSERT_TRUE(bytes);
  // "FWNT", version 1, kinds 2 | 8 | 16 | 0x100 = 0x11A.
  EXPECT_EQ(*bytes, (std::vector<uint8_t>{'F', 'W', 'N', 'T', 1, 0, 0, 0, 0x1A, 0x01, 0, 0}));
  std::string problem;
  const NoticeChoices back = LoadNoticeChoices(file, &problem);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(back.kinds, c.kinds);
  EXPECT_FALSE(back.On(NoticeNewMail));
  EXPECT_TRUE(back.On(NoticeDisconnect));
}

TEST(NoticeChoicesTest, DamagedFilesGiveTheDefaultsAndTheReason) {
  const std::vector<uint8_t> good = {'F', 'W', 'N', 'T', 1, 0, 0, 0, 4, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string problem;
  };
  std::vector<Case> cases = {
      {"truncated", {good.begin(), good.begin() + 7}, "too short: 7 bytes"},
      {"empty", {}, "too short: 0 bytes"},
      {"longer", good, "longer than 12 bytes"},
      {"magic", good, "not a notifications file"},
      {"version", good, "unknown version 2"},
  };
  // These indexes follow the order of the list above; a case inserted before them would shift the
  // damage to the wrong entry.
  cases[2].bytes.push_back(0);
  cases[3].bytes[0] = 'X';
  cases[4].bytes[4] = 2;
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir.path() / (std::string(c.name) + ".dat");
    WriteBytes(file, c.bytes);
    std::string problem;
    EXPECT_EQ(LoadNoticeChoices(file, &problem).kinds, kAllNoticeKinds);
    EXPECT_EQ(problem, c.problem);
  }
  const auto file = dir.path() / "good.dat";
  WriteBytes(file, good);
  std::string problem;
  // Kinds 4 is the new-mail bit alone. Loading the unaltered bytes shows that the refusals above
  // come from the damage.
  EXPECT_EQ(LoadNoticeChoices(file, &problem).kinds, uint32_t(NoticeNewMail));
  EXPECT_EQ(problem, "");
}

}  // namespace
}  // namespace fw::core
