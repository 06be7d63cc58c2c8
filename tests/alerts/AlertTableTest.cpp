/*
 * Pins down the alert table's file format, its limits and its firing rules. File tests write raw
 * bytes or call Save in a temporary installation and read them back; firing tests pass Check a
 * made-up clock, connection and quote, so nothing waits for real time. Text helpers are tested
 * without the fixture, which otherwise supplies the folder, a table and a captured journal. Times
 * are in seconds.
 */
#include "alerts/AlertTable.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/Le.h"
#include "support/TempDir.h"

namespace fw::alerts {
namespace {

using namespace alert_layout;

// The default limit of 1000 is far above the firings made here, so the limit does not silence an
// alert unless a test sets a low one. Fields not named keep Alert's own defaults.
Alert PriceAlert(const std::string& symbol, int32_t condition, double value, int32_t limit = 1000) {
  Alert a;
  a.symbol = symbol;
  a.condition = condition;
  a.value = value;
  a.limit = limit;
  a.event = "alert";
  return a;
}

// A 176-byte record laid out by hand, independent of WriteAlert.
std::vector<uint8_t> RawRecord(const std::string& symbol, const std::string& event, int32_t counter) {
  // The 0xAA filling makes bytes that no line below sets non-zero, so a loader that reads past a
  // field shows it. The symbol may have at most 7 characters, because byte 7 is overwritten.
  std::vector<uint8_t> b(kSize, 0xAA);
  std::fill(b.begin(), b.begin() + 8, 0);
  std::memcpy(b.data(), symbol.data(), symbol.size());
  b[7] = 'X';  // byte 7 must read as NUL
  core::PutF64(b.data() + kValue, 1.2345);
  core::PutI32(b.data() + kHour, 9);
  core::PutI32(b.data() + kMinute, 30);
  core::PutI32(b.data() + kCondition, 1);
  core::PutI32(b.data() + kTimeoutIndex, 2);
  // The field is filled with 'e' before the text and its NUL go in, so a reader that misses the
  // NUL picks up extra letters.
  std::fill(b.begin() + kEvent, b.begin() + kEvent + kEventSize, 'e');
  std::memcpy(b.data() + kEvent, event.c_str(), event.size() + 1);
  core::PutI32(b.data() + kEnabled, 1);
  // A firing time that is not zero, so the load test can see it reset.
  core::PutI32(b.data() + kLastFired, 12345);
  core::PutI32(b.data() + kLimit, 7);
  core::PutI32(b.data() + kCounter, counter);
  return b;
}

// Opening truncates an existing file, so an empty vector leaves a file of no bytes.
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class AlertTableTest : public ::testing::Test {
 protected:
  AlertTableTest() {
    // Keeps Info lines alone; other levels would upset the exact comparisons of journal_.
    core::Journal::Instance().SetTap([this](int level, const std::string& text) {
      if (level == core::Info) journal_.push_back(text);
    });
  }
  ~AlertTableTest() override {
    // The tap holds `this`, so it is removed before journal_ is destroyed.
    core::Journal::Instance().SetTap(nullptr);
    core::CloseJournalFile();
  }
  std::filesystem::path File() const { return core::ProfilesFolder() / "alerts.ini"; }

  CheckInput Connected(int64_t now, double bid, double ask) {
    CheckInput in;
    in.now = now;
    in.connected = true;
    // Noon keeps the clock away from the 09:30 that the time alerts use.
    in.local.hour = 12;
    in.quote = [bid, ask](const std::string& s) -> std::optional<Quote> {
      // Other symbols have no quote, which lets a test hold an alert that cannot be judged.
      if (s != "EURUSD") return std::nullopt;
      return Quote{bid, ask};
    };
    return in;
  }

  test::TempInstall install_;
  AlertTable table_;
  std::vector<std::string> journal_;
};

TEST(AlertText, BareSoundNames) {
  // Both slash kinds end a folder, and only the last ".wav" goes: "a.b.wav" keeps "a.b". A path
  // ending in a slash has no name and gives an empty one.
  const std::pair<const char*, const char*> cases[] = {{"\\Windows\\alarm1.wav", "alarm1"},
                                                       {"alarm1.wav", "alarm1"},
                                                       {"alert", "alert"},
                                                       {"a.b.wav", "a.b"},
                                                       {"dir/sub/news.wav", "news"},
                                                       {"", ""},
                                                       {"\\Windows\\", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(BareSoundName(in), out) << in;
}

// A sound name finds its file whatever the case of its ".wav".
TEST(AlertText, SoundFilesWithWaveInAnyCase) {
  for (const char* name : {"a.wav", "A.WAV", "b.Wav", ".wav"}) EXPECT_TRUE(IsWaveFileName(name)) << name;
  for (const char* name : {"a.wave", "wav", "a.wa", "a.txt", ""}) EXPECT_FALSE(IsWaveFileName(name)) << name;
  test::TempDir dir;
  for (const char* name : {"CHIME.WAV", "ding.wav", "bell.txt"}) std::ofstream(dir.path() / name) << "x";
  EXPECT_EQ(SoundFilePath(dir.path(), "CHIME"), dir.path() / "CHIME.WAV");
  EXPECT_EQ(SoundFilePath(dir.path(), "ding"), dir.path() / "ding.wav");
  // No file matches "chime", as only the extension's case is ignored, so the answer is the plain
  // name plus ".wav", a path that does not exist here.
  EXPECT_EQ(SoundFilePath(dir.path(), "chime"), dir.path() / "chime.wav");  // names keep their case
  // "bell.txt" is not a wave file, so this too falls back to a path without a file.
  EXPECT_EQ(SoundFilePath(dir.path(), "bell"), dir.path() / "bell.wav");
}

TEST(AlertText, ListAndJournalWordsDiffer) {
  struct Case {
    int32_t condition;
    // Rounds the list's price alone: 1.2345 becomes "1.23" at 2 digits and "1" at 0, while the
    // journal keeps 1.2345. Condition 9 is unknown, giving an empty list text and its bare number
    // in the journal.
    int digits;
    const char* list;
    const char* journal;
  } cases[] = {{BidBelow, 4, "Bid<1.2345", "Alert: bid < 1.2345"},  {BidAbove, 2, "Bid>1.23", "Alert: bid > 1.2345"},
               {AskBelow, 5, "Ask<1.23450", "Alert: ask < 1.2345"}, {AskAbove, 0, "Ask>1", "Alert: ask > 1.2345"},
               {TimeEquals, 4, "Time=09:30", "Alert: time=09:30"},  {9, 4, "", "Alert: 9"}};
  for (const auto& c : cases) {
    Alert a = PriceAlert("EURUSD", c.condition, 1.2345);
    a.hour = 9;
    a.minute = 30;
    EXPECT_EQ(ConditionText(a, c.digits), c.list) << c.condition;
    EXPECT_EQ(FiringText(a), c.journal) << c.condition;
  }
  Alert a = PriceAlert("EURUSD", BidBelow, 1.0, 10);
  a.counter = 3;
  EXPECT_EQ(CounterText(a), "3/10");
}

TEST_F(AlertTableTest, LoadCleansEveryRecord) {
  std::vector<uint8_t> bytes = RawRecord("EURUSD", "\\Windows\\alarm1.wav", 5);
  const auto second = RawRecord("GBPUSD", "news", 0);
  bytes.insert(bytes.end(), second.begin(), second.end());
  // Two records of 176 bytes plus 100 make 452, and the incomplete tail must be dropped without
  // costing the two before it.
  bytes.resize(bytes.size() + 100, 0x55);  // a torn third record
  WriteBytes(File(), bytes);
  table_.Load(File());
  auto alerts = table_.Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].symbol, "EURUSD");
  EXPECT_EQ(alerts[0].event, "alarm1");
  // The file holds 5 firings and a last time of 12345; both restart at zero on load, while the
  // limit and the other settings survive.
  EXPECT_EQ(alerts[0].counter, 0);
  EXPECT_EQ(alerts[0].lastFired, 0);
  EXPECT_EQ(alerts[0].limit, 7);
  EXPECT_EQ(alerts[0].condition, 1);
  EXPECT_EQ(alerts[0].timeoutIndex, 2);
  EXPECT_DOUBLE_EQ(alerts[0].value, 1.2345);
  EXPECT_EQ(alerts[1].symbol, "GBPUSD");
  EXPECT_EQ(alerts[1].event, "news");
}

// Fields filled to their last byte: byte 7 and byte 159 read as NUL, cutting the texts.
TEST_F(AlertTableTest, LoadCutsFullSymbolAndEventFields) {
  std::vector<uint8_t> bytes = RawRecord("EURUSDX", "", 0);
  bytes[7] = 'Y';
  // RawRecord put a NUL at the start for the empty event, so the field is filled again to leave no
  // terminator in it.
  std::fill(bytes.begin() + kEvent, bytes.begin() + kEvent + kEventSize, 'e');
  WriteBytes(File(), bytes);
  table_.Load(File());
  auto alerts = table_.Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].symbol, "EURUSDX");
  // The last byte is given up to the terminator, so one character fewer than the field's size
  // remains.
  EXPECT_EQ(alerts[0].event, std::string(kEventSize - 1, 'e'));
}

TEST_F(AlertTableTest, MissingShortAndEmptyFilesGiveAnEmptyTable) {
  table_.Load(File());
  EXPECT_EQ(table_.Count(), 0);
  // One byte short of a record, so there is nothing whole to load.
  WriteBytes(File(), std::vector<uint8_t>(kSize - 1, 1));
  table_.Load(File());
  EXPECT_EQ(table_.Count(), 0);
  WriteBytes(File(), {});
  table_.Load(File());
  EXPECT_EQ(table_.Count(), 0);
}

TEST_F(AlertTableTest, RoundTripIsByteExact) {
  Alert a = PriceAlert("EURUSD", AskAbove, 1.5);
  Alert t = PriceAlert("USDJPY", TimeEquals, 0);
  // An impossible time, 25:99, must be stored and loaded as it is, without clamping.
  t.hour = 25;
  t.minute = 99;
  t.timeoutIndex = 7;
  t.enabled = 0;
  ASSERT_TRUE(table_.Add(a));
  ASSERT_TRUE(table_.Add(t));
  ASSERT_TRUE(table_.Save(File()));
  auto bytes = core::ReadFileBytes(File(), 1 << 16);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 2 * kSize);
  // Adding kSize to a field's offset reaches the second record, which shows that the order is kept
  // too.
  EXPECT_EQ(core::GetText(bytes->data() + kSize + kSymbol, kSymbolSize), "USDJPY");
  EXPECT_EQ(core::GetI32(bytes->data() + kSize + kHour), 25);
  EXPECT_EQ(core::GetI32(bytes->data() + kSize + kTimeoutIndex), 7);
  EXPECT_EQ(core::GetI32(bytes->data() + kSize + kEnabled), 0);
  EXPECT_DOUBLE_EQ(core::GetF64(bytes->data() + kValue), 1.5);
  AlertTable again;
  again.Load(File());
  // Neither alert has fired, so the reset of counter and firing time on load leaves them equal to
  // the originals.
  EXPECT_EQ(again.Alerts(), (std::vector<Alert>{a, t}));
}

TEST_F(AlertTableTest, EmptyTableWritesAnEmptyFile) {
  // An old record is put there first, so the test fails if saving an empty table leaves the file
  // alone.
  WriteBytes(File(), RawRecord("EURUSD", "alert", 0));
  ASSERT_TRUE(table_.Save(File()));
  auto bytes = core::ReadFileBytes(File(), 1 << 16);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->empty());
}

TEST_F(AlertTableTest, CapsAtSixtyFourLoadedAndSixtyFiveHeld) {
  std::vector<uint8_t> bytes;
  // 70 records against a load cap of 64: the first 64 in file order stay, S0 to S63.
  for (int i = 0; i < 70; ++i) {
    auto r = RawRecord("S" + std::to_string(i), "alert", 0);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  WriteBytes(File(), bytes);
  table_.Load(File());
  ASSERT_EQ(table_.Count(), 64);
  EXPECT_EQ(table_.At(63)->symbol, "S63");
  // Adding allows one more than loading does: the 65th goes in and the 66th is refused.
  EXPECT_TRUE(table_.Add(PriceAlert("EURUSD", BidBelow, 1)));
  EXPECT_FALSE(table_.Add(PriceAlert("EURUSD", BidBelow, 1)));
  EXPECT_EQ(table_.Count(), 65);
}

TEST_F(AlertTableTest, EditingOperationsKeepOrderAndRejectBadIndexes) {
  for (const char* s : {"A", "B", "C"}) ASSERT_TRUE(table_.Add(PriceAlert(s, BidBelow, 1)));
  EXPECT_FALSE(table_.Remove(3));
  EXPECT_FALSE(table_.Remove(-1));
  EXPECT_TRUE(table_.Remove(0));
  // With A removed, B and C have moved to 0 and 1, so this disables C, and index 2 is now out of
  // range.
  EXPECT_TRUE(table_.ToggleEnabled(1));
  EXPECT_FALSE(table_.ToggleEnabled(2));
  auto alerts = table_.Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].symbol, "B");
  EXPECT_EQ(alerts[1].symbol, "C");
  EXPECT_EQ(alerts[1].enabled, 0);
}

TEST_F(AlertTableTest, PriceComparisonsAreStrict) {
  struct Case {
    int32_t condition;
    double bid, ask;
    bool fires;
  } cases[] = {{BidBelow, 1.2345, 1.3, false}, {BidBelow, 1.2344, 1.3, true},  {BidAbove, 1.2345, 1.3, false},
               {BidAbove, 1.2346, 1.3, true},  {AskBelow, 1.0, 1.2345, false}, {AskBelow, 1.0, 1.2344, true},
               {AskAbove, 1.0, 1.2345, false}, {AskAbove, 1.0, 1.2346, true}};
  for (const auto& c : cases) {
    // A fresh table for each case, so an earlier firing's timeout cannot hide a result.
    AlertTable table;
    table.Add(PriceAlert("EURUSD", c.condition, 1.2345));
    EXPECT_EQ(table.Check(Connected(100000, c.bid, c.ask)).size(), c.fires ? 1u : 0u) << c.condition << " " << c.bid;
  }
}

TEST_F(AlertTableTest, PriceAlertsNeedConnectionAndQuote) {
  table_.Add(PriceAlert("EURUSD", BidBelow, 2));
  table_.Add(PriceAlert("XAUUSD", BidBelow, 2));  // no quote
  CheckInput offline = Connected(100000, 1, 1);
  offline.connected = false;
  // The offline check must not use up the alert: the connected one at the same time still fires.
  EXPECT_TRUE(table_.Check(offline).empty());
  auto fired = table_.Check(Connected(100000, 1, 1));
  ASSERT_EQ(fired.size(), 1u);
  // XAUUSD's missing quote skips that alert and leaves the first one alone.
  EXPECT_EQ(fired[0].index, 0);
}

TEST_F(AlertTableTest, LimitOneFiresOnceAndJournals) {
  Alert a = PriceAlert("EURUSD", BidBelow, 1.2345, 1);
  a.event.clear();
  table_.Add(a);
  auto fired = table_.Check(Connected(100000, 1.2, 1.3));
  ASSERT_EQ(fired.size(), 1u);
  // An empty event is replaced by "alert" on firing, in the returned copy and, as the last line
  // checks, in the table.
  EXPECT_EQ(fired[0].alert.event, "alert");
  EXPECT_EQ(fired[0].alert.lastFired, 100000);
  EXPECT_EQ(CounterText(fired[0].alert), "1/1");
  // 100 seconds is past the default timeout, which lets the time alert below fire six times in a
  // minute, so the limit of 1 is what stops this one.
  EXPECT_TRUE(table_.Check(Connected(100100, 1.2, 1.3)).empty());
  EXPECT_EQ(journal_, std::vector<std::string>{"Alert: bid < 1.2345"});
  EXPECT_EQ(table_.At(0)->event, "alert");
}

TEST_F(AlertTableTest, TimeoutsAndAClockSetBack) {
  struct Case {
    int timeoutIndex;
    int64_t secondCheck;  // after a firing at 100000
    // The wait ends on its exact second: index 0 waits 10 seconds, 5 waits 1500 and 7 waits 6000,
    // each silent one second earlier. A clock set back to 50000 fires at once instead of waiting
    // to catch up, and the indexes 8 and -1, outside the table, wait for nothing.
    bool fires;
  } cases[] = {{0, 100009, false}, {0, 100010, true}, {5, 101499, false}, {5, 101500, true}, {7, 105999, false},
               {7, 106000, true},  {0, 50000, true},  {8, 100000, true},  {-1, 100000, true}};
  for (const auto& c : cases) {
    AlertTable table;
    Alert a = PriceAlert("EURUSD", BidBelow, 2);
    a.timeoutIndex = c.timeoutIndex;
    table.Add(a);
    ASSERT_EQ(table.Check(Connected(100000, 1, 1)).size(), 1u);
    EXPECT_EQ(table.Check(Connected(c.secondCheck, 1, 1)).size(), c.fires ? 1u : 0u)
        << c.timeoutIndex << " " << c.secondCheck;
  }
}

// Every second from 09:29 to 09:31 of a day, the clock as its own local time.
int FiringsAround0930(AlertTable& table, int64_t day) {
  int count = 0;
  // Runs from 09:29:00 to 09:31:59, 180 checks, so the minutes before and after the alert's own
  // are covered. The connection and quote keep their defaults, as a time alert is judged by the
  // clock.
  for (int64_t t = day + 9 * 3600 + 29 * 60; t < day + 9 * 3600 + 32 * 60; ++t) {
    CheckInput in;
    in.now = t;
    // Splits the same stamp into local fields, keeping `now` and the local time in step.
    EXPECT_TRUE(core::StampFields(t, in.local));
    count += int(table.Check(in).size());
  }
  return count;
}

TEST_F(AlertTableTest, TimeAlertFiresSixTimesInItsMinuteThenNextDay) {
  Alert a = PriceAlert("EURUSD", TimeEquals, 0);
  a.hour = 9;
  a.minute = 30;
  table_.Add(a);
  // A whole number of days, so the stamp falls on midnight and the offsets above are times of day.
  const int64_t day = 20000 * 86400LL;
  // With 10 seconds between firings the minute gives 09:30:00, :10, :20, :30, :40 and :50; at
  // 09:31:00 the minute no longer matches.
  EXPECT_EQ(FiringsAround0930(table_, day), 6);
  EXPECT_EQ(FiringsAround0930(table_, day + 86400), 6);
  // The counter runs on across days, 6 + 6, and is not reset at midnight.
  EXPECT_EQ(table_.At(0)->counter, 12);
  EXPECT_EQ(journal_.size(), 12u);
  EXPECT_EQ(journal_.back(), "Alert: time=09:30");
  Alert never = a;
  never.hour = 25;
  never.minute = 99;
  AlertTable other;
  other.Add(never);
  // The clock never reads 25:99, so such an alert can be held but does not fire.
  EXPECT_EQ(FiringsAround0930(other, day), 0);
}

TEST_F(AlertTableTest, DisabledAlertsStaySilent) {
  Alert a = PriceAlert("EURUSD", BidBelow, 2);
  a.enabled = 0;
  table_.Add(a);
  // A bid of 1 is below 2, so the enabled flag alone keeps this alert silent.
  EXPECT_TRUE(table_.Check(Connected(100000, 1, 1)).empty());
}

}  // namespace
}  // namespace fw::alerts
