// The daily journal and the lock wrapper's sync log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/LockWrapper.h"
#include "support/TempDir.h"

namespace fw::core {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// 2026-03-14 23:59:59 UTC
constexpr std::time_t kLateEvening = 1773532799;

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    journal_.SetClock([this] { return now_; });
  }
  test::TempInstall install_;
  std::time_t now_ = kLateEvening;
  Journal journal_;
};

TEST_F(JournalTest, DayChangeStartsANewFile) {
  journal_.Log(Info, "last of %s", "the day");
  now_ += 2;  // 00:00:01 the next day
  journal_.Log(Error, "first %d", 1);
  journal_.CloseJournalFile();
  EXPECT_EQ(ReadAll(LogsFolder() / "20260314.log"), "23:59:59 last of the day\n");
  EXPECT_EQ(ReadAll(LogsFolder() / "20260315.log"), "00:00:01 first 1\n");
}

TEST_F(JournalTest, FileIsReopenedAfter121Seconds) {
  // Removing the file while it is open shows whether the next line reopened it by name.
  auto file = LogsFolder() / "20260314.log";
  now_ = kLateEvening - 600;
  journal_.Log(Info, "one");
  std::filesystem::remove(file);
  now_ += 120;
  journal_.Log(Info, "two");  // still the open (now unlinked) file
  EXPECT_FALSE(std::filesystem::exists(file));
  now_ += 1;  // 121 s after opening
  journal_.Log(Info, "three");
  journal_.CloseJournalFile();
  EXPECT_EQ(ReadAll(file), "23:52:00 three\n");
}

TEST_F(JournalTest, LongTextIsCutAndStillEndsTheLine) {
  std::string text(5000, 'x');
  journal_.Log(Info, "%s", text.c_str());
  journal_.Log(Info, "next");
  journal_.CloseJournalFile();
  std::string expected = "23:59:59 " + std::string(4095, 'x') + "\n23:59:59 next\n";
  EXPECT_EQ(ReadAll(LogsFolder() / "20260314.log"), expected);
}

TEST_F(JournalTest, MissingFolderLosesLinesSilentlyAndNullFormatIsIgnored) {
  std::filesystem::remove_all(LogsFolder());
  journal_.Log(Info, "lost");
  journal_.Log(Info, nullptr);
  std::filesystem::create_directory(LogsFolder());
  journal_.Log(Info, "kept");
  journal_.CloseJournalFile();
  EXPECT_EQ(ReadAll(LogsFolder() / "20260314.log"), "23:59:59 kept\n");
}

TEST_F(JournalTest, TapSeesLevelAndText) {
  std::vector<std::pair<int, std::string>> seen;
  journal_.SetTap([&](int level, const std::string& text) { seen.emplace_back(level, text); });
  journal_.Log(Error, "Socks5: invalid version 0x%X", 0xFFu);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, Error);
  EXPECT_EQ(seen[0].second, "Socks5: invalid version 0xFF");
}

// A mail subject from a server with line ends in it stays on its own line.
TEST_F(JournalTest, ControlCharactersInATextCannotForgeLines) {
  journal_.Log(Info, "Mail from %s: %s", "Desk\r", "Hi\n23:59:59 login: 0\tend\x7F\x1B[2J");
  journal_.CloseJournalFile();
  EXPECT_EQ(ReadAll(LogsFolder() / "20260314.log"), "23:59:59 Mail from Desk?: Hi?23:59:59 login: 0?end??[2J\n");
}

TEST_F(JournalTest, FeedKeepsTheRunsLinesWithTheirTimes) {
  journal_.Log(Info, "first %d", 1);
  now_ += 2;  // 2026-03-15 00:00:01: the feed goes on across the day's files
  journal_.Log(Error, "second");
  std::vector<JournalLine> lines;
  const uint64_t next = journal_.Feed().Since(1, lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(lines[0].time, "2026.03.14 23:59:59");
  EXPECT_EQ(lines[0].text, "first 1");
  EXPECT_EQ(lines[0].level, Info);
  EXPECT_EQ(lines[1].time, "2026.03.15 00:00:01");
  EXPECT_EQ(lines[1].level, Error);
  // Asked again from where it left off: nothing new.
  lines.clear();
  EXPECT_EQ(journal_.Feed().Since(next, lines), next);
  EXPECT_TRUE(lines.empty());
}

TEST(JournalFeedTest, BoundedAndReadFromWhereTheReaderLeftOff) {
  struct Case {
    const char* what;
    int added;
    uint64_t asked;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"empty", 0, 1, {}},
      {"all fit", 2, 1, {"1", "2"}},
      {"from the middle", 3, 3, {"3"}},
      {"the oldest fell out", 5, 1, {"3", "4", "5"}},
      {"asked beyond the newest", 2, 9, {}},
  };
  for (const Case& c : cases) {
    JournalFeed feed(3);
    for (int i = 1; i <= c.added; ++i) feed.Add(Info, "t", std::to_string(i));
    std::vector<JournalLine> lines;
    const uint64_t next = feed.Since(c.asked, lines);
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const auto& l : lines) texts.push_back(l.text);
    EXPECT_EQ(texts, c.expected) << c.what;
    EXPECT_EQ(next, uint64_t(c.added) + 1) << c.what;  // always the true next number
  }
  JournalFeed feed(2);
  feed.Add(Info, "t", std::string(10000, 'x'));
  std::vector<JournalLine> lines;
  feed.Since(1, lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text.size(), JournalFeed::kMaxText);
}

TEST(JournalFeedTest, WritersOnManyThreadsLoseNothingWithinTheBound) {
  JournalFeed feed(4000);
  std::vector<std::thread> writers;
  writers.reserve(4);
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&feed, t] {
      for (int i = 0; i < 1000; ++i) feed.Add(Info, "t", std::to_string(t * 1000 + i));
    });
  std::vector<JournalLine> seen;
  uint64_t next = 1;
  while (seen.size() < 4000) next = feed.Since(next, seen);  // read while they write
  for (auto& w : writers) w.join();
  std::vector<bool> found(4000, false);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].sequence, i + 1);
    found[size_t(std::stoi(seen[i].text))] = true;
  }
  EXPECT_EQ(std::count(found.begin(), found.end(), true), 4000);
}

// "client %.4X %s [0x%0X,%s, %d:%d]": seconds, event word, handle, the lock's name (empty), the
// owner's and the waiter's codes.
bool IsSyncLine(const std::string& line, const std::string& word, const std::string& codes) {
  auto hex = [&](size_t& at, size_t least) {
    const size_t from = at;
    while (at < line.size() && std::isxdigit(static_cast<unsigned char>(line[at])) &&
           !std::islower(static_cast<unsigned char>(line[at])))
      ++at;
    return at - from >= least;
  };
  auto text = [&](size_t& at, const std::string& t) {
    if (line.compare(at, t.size(), t) != 0) return false;
    at += t.size();
    return true;
  };
  size_t at = 0;
  return text(at, "client ") && hex(at, 4) && text(at, " " + word + " [0x") && hex(at, 1) &&
         text(at, ",, " + codes + "]") && at == line.size();
}

TEST(LockWrapperTest, LongWaitLeavesTimeoutAndRestoredLines) {
  test::TempInstall install;
  LockWrapper::SetFirstWait(std::chrono::milliseconds(20));
  LockWrapper lock{"TradeTable"};  // a label the lines must not show: every lock's name is empty
  lock.Lock(7);
  std::thread waiter([&] {
    lock.Lock(9);
    lock.Unlock();
  });
  // Hold past the waiter's first limit; its timeout line is written before it waits again.
  auto log = LogsFolder() / "sync.log";
  for (int i = 0; i < 2000 && ReadAll(log).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  lock.Unlock();
  waiter.join();
  LockWrapper::SetFirstWait(std::chrono::milliseconds(5000));

  std::istringstream lines(ReadAll(log));
  std::string first, second, extra;
  ASSERT_TRUE(std::getline(lines, first));
  ASSERT_TRUE(std::getline(lines, second));
  EXPECT_FALSE(std::getline(lines, extra));
  EXPECT_TRUE(IsSyncLine(first, "timeout  ", "7:9")) << first;
  EXPECT_TRUE(IsSyncLine(second, "restored ", "7:9")) << second;
}

// The owner locking again is what the analysis cannot follow: it is the point of this test.
static void LockTwiceAndRelease(LockWrapper& lock) FW_NO_THREAD_SAFETY_ANALYSIS {
  lock.Lock(1);
  lock.Lock(2);
  lock.Unlock();
  lock.Unlock();
}

TEST(LockWrapperTest, OwnerMayLockAgain) {
  LockWrapper lock;
  LockTwiceAndRelease(lock);
  bool got = false;
  std::thread after([&] {
    lock.Lock(3);
    got = true;
    lock.Unlock();
  });
  after.join();
  EXPECT_TRUE(got);
}

}  // namespace
}  // namespace fw::core
