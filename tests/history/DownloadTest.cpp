// Where downloads start, and how downloaded bars merge into a series.
#include "HistoryFixture.h"

namespace fw::history {
namespace {

using core::Bar;

// Plays the download thread against HistoryCenter: take a job from NextDownload, then hand its
// bars to FinishDownload or give it up with DropDownload. The job carries the start time and a raw
// pointer to the series, which the closing call takes back. Opening a series marks it as wanted,
// and finishing or dropping its job clears the mark. The merge cases fetch their series through
// the same queue, then compare memory, version and file.
class DownloadTest : public HistoryTest {
 protected:
  // The series object behind (symbol, period), through the download-thread interface.
  BarSeries* Series(const std::string& symbol, int32_t period) {
    // Series whose download was finished or dropped earlier are no longer wanted and would not be
    // handed out, so all are marked again.
    center_.WantHistoryAll(1);
    for (int guard = 0; guard < 100; ++guard) {
      auto job = center_.NextDownload(kMonday);
      if (!job) break;
      if (job->symbol == symbol && job->period == period) {
        // The series dropped on the way here lost their mark, so it is given back to all.
        center_.WantHistoryAll(1);
        return job->series;
      }
      center_.DropDownload(job->series);
    }
    ADD_FAILURE() << "no series " << symbol << period;
    return nullptr;
  }
};

// With more than 100 bars the download starts 20 bars before the end: 300 bars give index 280, 101
// give 81. Otherwise the request time is rounded down to a bar opening, 10:30 to 10:00 for hourly
// bars, and 511 bars are counted back. Hours outside the session do not count, unless no bar could
// open in any session, as for CLOSED and LATE; then plain bar lengths are subtracted.
TEST_F(DownloadTest, DownloadStart) {
  const int64_t mondayHalfPastTen = kMonday + 10 * kHour + 30 * 60;
  // The Saturday case counts from Friday 23:00, the last hour in session: 480 of the 511 steps
  // cover four trading weeks, and the other 31 end on a Thursday at 16:00.
  struct Case {
    const char* what;
    const char* symbol;
    int32_t period;
    int bars;          // hourly bars in the file, ending before the request
    bool incremental;  // left as loading set it (true) or reset by a full refresh
    int64_t now;
    int64_t start;
  } cases[] = {
      {"300 bars: from bar 280", "EURUSD", 60, 300, true, mondayHalfPastTen, kMonday - 300 * kHour + 280 * kHour},
      {"101 bars: from bar 81", "EURUSD", 60, 101, true, mondayHalfPastTen, kMonday - 101 * kHour + 81 * kHour},
      {"100 bars: count back", "EURUSD", 60, 100, true, mondayHalfPastTen, kMonday + 10 * kHour - 511 * kHour},
      {"full refresh ignores the bars", "EURUSD", 60, 300, false, mondayHalfPastTen,
       kMonday + 10 * kHour - 511 * kHour},
      // 10 hours on Monday, four weeks of 120, then 21 hours back from Friday midnight.
      {"weekday session skips weekends", "WEEKDAY", 60, 0, true, mondayHalfPastTen, kMonday - 31 * kDay + 3 * kHour},
      {"Saturday request starts on Friday", "WEEKDAY", 60, 0, true, kMonday + 5 * kDay + 12 * kHour,
       kMonday + 4 * kDay + 23 * kHour - 511 * kHour - 4 * 48 * kHour},
      {"no session on any day", "CLOSED", 60, 0, true, mondayHalfPastTen, kMonday + 10 * kHour - 511 * kHour},
      {"daily bars never open in a 01:00 session", "LATE", 1440, 0, true, mondayHalfPastTen,
       kMonday - 511 * int64_t(kDay)},
      {"M5 around the clock", "EURUSD", 5, 0, true, mondayHalfPastTen, kMonday + 10 * kHour + 30 * 60 - 511 * 300},
  };
  for (const auto& c : cases) {
    std::string file = std::string(c.symbol) + std::to_string(c.period) + ".hst";
    if (c.bars > 0) WriteBytes(Hst(file), HstImage(c.symbol, c.period, HourlyBars(kMonday - c.bars * kHour, c.bars)));
    HistoryCenter center(db_, core::BasesFolder());
    ASSERT_TRUE(center.OpenSeries(c.symbol, c.period)) << c.what;
    if (!c.incremental) center.RefreshSeries(c.symbol, c.period, 0);
    // The full refresh cut the file down to its header. The bars are put back to show that the
    // start ignores them even when they are on disk.
    if (!c.incremental && c.bars > 0)
      WriteBytes(Hst(file), HstImage(c.symbol, c.period, HourlyBars(kMonday - c.bars * kHour, c.bars)));
    auto job = center.NextDownload(c.now);
    ASSERT_TRUE(job) << c.what;
    EXPECT_EQ(job->start, c.start) << c.what << ": " << (job->start - c.start) / 3600 << " h off";
    EXPECT_EQ(job->symbol, c.symbol);
    EXPECT_EQ(job->period, c.period);
    std::filesystem::remove(Hst(file));
  }
}

TEST_F(DownloadTest, WantedSeriesInOpeningOrder) {
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 60));
  ASSERT_TRUE(center_.OpenSeries("USDJPY", 60));
  auto first = center_.NextDownload(kMonday);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->symbol, "EURUSD");
  // An empty download still counts as finished: the call returns true and EURUSD is no longer
  // wanted.
  EXPECT_TRUE(center_.FinishDownload(first->series, nullptr, 0));
  auto second = center_.NextDownload(kMonday);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->symbol, "USDJPY");
  center_.DropDownload(second->series);
  EXPECT_FALSE(center_.NextDownload(kMonday));

  center_.WantHistoryAll(1);
  EXPECT_EQ(center_.NextDownload(kMonday)->symbol, "EURUSD");
  center_.WantHistoryAll(0);
  EXPECT_FALSE(center_.NextDownload(kMonday));
  center_.RefreshSeries("USDJPY", 60, 1);
  EXPECT_EQ(center_.NextDownload(kMonday)->symbol, "USDJPY");

  // Symbol and period match an open series, yet the call is refused: a series is recognised by its
  // address, not its name.
  BarSeries stranger(test::MakeSymbol("EURUSD", 1), 60);
  EXPECT_FALSE(center_.FinishDownload(&stranger, nullptr, 0)) << "a series the center does not hold";
}

// A downloaded bar wins over an existing one of equal time, all other bars of both sides stay, and
// the result is in time order. Times are compared exactly, not rounded to the period, so a bar at
// 00:30 lands between 00:00 and 01:00.
TEST_F(DownloadTest, MergeBars) {
  const std::vector<Bar> existing = HourlyBars(kMonday, 5, 1.2);  // 00:00 .. 04:00
  struct Case {
    const char* what;
    std::vector<Bar> downloaded;
    std::vector<Bar> expected;
  } cases[] = {
      {"equal times replace",
       HourlyBars(kMonday + kHour, 2, 1.5),
       {existing[0], HourlyBars(kMonday + kHour, 2, 1.5)[0], HourlyBars(kMonday + kHour, 2, 1.5)[1], existing[3],
        existing[4]}},
      {"older bars come first, newer existing kept",
       HourlyBars(kMonday - 3 * kHour, 4, 1.5),
       {HourlyBars(kMonday - 3 * kHour, 4, 1.5)[0], HourlyBars(kMonday - 3 * kHour, 4, 1.5)[1],
        HourlyBars(kMonday - 3 * kHour, 4, 1.5)[2], HourlyBars(kMonday - 3 * kHour, 4, 1.5)[3], existing[1],
        existing[2], existing[3], existing[4]}},
      {"newer bars go after",
       HourlyBars(kMonday + 6 * kHour, 1, 1.5),
       {existing[0], existing[1], existing[2], existing[3], existing[4], HourlyBars(kMonday + 6 * kHour, 1, 1.5)[0]}},
      {"interleaved",
       {MakeBar(kMonday + 1800, 1.5, 1.4, 1.6, 1.5), MakeBar(kMonday + 4 * kHour, 1.7, 1.6, 1.8, 1.7)},
       {existing[0], MakeBar(kMonday + 1800, 1.5, 1.4, 1.6, 1.5), existing[1], existing[2], existing[3],
        MakeBar(kMonday + 4 * kHour, 1.7, 1.6, 1.8, 1.7)}},
  };
  int32_t period = 60;
  for (const auto& c : cases) {
    // A new period gives each case its own series and file, untouched by the merges before it.
    ++period;
    auto file = Hst("EURUSD" + std::to_string(period) + ".hst");
    WriteBytes(file, HstImage("EURUSD", period, existing));
    ASSERT_TRUE(center_.OpenSeries("EURUSD", period));
    BarSeries* series = Series("EURUSD", period);
    ASSERT_TRUE(series);
    // Loading the file has already moved the version, so the check is on the difference: one step
    // per merge, however many bars it brings.
    uint32_t version = center_.SeriesVersion("EURUSD", period);
    center_.MergeBars(*series, c.downloaded.data(), int(c.downloaded.size()));
    EXPECT_EQ(Bars("EURUSD", period), c.expected) << c.what;
    EXPECT_EQ(center_.SeriesVersion("EURUSD", period), version + 1) << c.what;
    EXPECT_EQ(BarsOfImage(FileBytes(file)), c.expected) << c.what << ": written at once";
  }
}

// With no bars in the series before the merge, only memory changes and the file appears at the
// next SaveAll. The series keeps all 600 bars, while the save writes the newest 512 and leaves out
// the first 88.
TEST_F(DownloadTest, MergeIntoAnEmptySeriesWaitsForTheNextSave) {
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 60));
  auto job = center_.NextDownload(kMonday);
  ASSERT_TRUE(job);
  auto bars = HourlyBars(kMonday - 600 * kHour, 600);
  EXPECT_TRUE(center_.FinishDownload(job->series, bars.data(), int(bars.size())));
  EXPECT_EQ(Bars("EURUSD", 60), bars);
  EXPECT_FALSE(std::filesystem::exists(Hst("EURUSD60.hst")));
  EXPECT_FALSE(center_.NextDownload(kMonday)) << "the wish is cleared";
  center_.SaveAll();
  auto written = BarsOfImage(FileBytes(Hst("EURUSD60.hst")));
  EXPECT_EQ(written, std::vector<Bar>(bars.end() - 512, bars.end()));
}

}  // namespace
}  // namespace fw::history
