// Ticks folded into the current bar of every open series.
#include <cmath>

#include "HistoryFixture.h"

namespace fw::history {
namespace {

using core::Bar;
using core::PriceUpdate;

// Feeds ticks to the history center and compares the resulting bars, series versions and journal
// lines with expected ones. A tick updates the last bar or opens a new one, and one older than the
// last bar leaves the bars as they are. In the hourly and weekly tests the cases run in order on
// one series, so each expects the state left by those before it, and a case added or moved changes
// what the later ones must expect.
class AddTickTest : public HistoryTest {};

TEST_F(AddTickTest, HourlyBars) {
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 60));
  const int32_t ten = kMonday + 10 * kHour;
  center_.AddTick({ten + 5, "EURUSD", 1.2000, 1.2004});
  // Bid 1.2000 and ask 1.2004 give the mid 1.2002 as both open and close, and the first tick makes
  // the volume 1.
  ASSERT_EQ(Bars("EURUSD", 60), std::vector<Bar>{MakeBar(ten, 1.2002, 1.2000, 1.2004, 1.2002, 1)});

  // Each case applies one tick after the previous ones.
  struct Case {
    const char* what;
    PriceUpdate tick;
    // The whole series after the tick, so a change to an earlier bar fails the case too.
    std::vector<Bar> bars;
    bool oldTick;
  } cases[] = {
      {"10:59:59 updates the 10:00 bar",
       {ten + 3599, "EURUSD", 1.1990, 1.2010},
       {MakeBar(ten, 1.2002, 1.1990, 1.2010, 1.2000, 2)},
       false},
      {"low follows bids, high asks, close the mid",
       {ten + 3000, "EURUSD", 1.1995, 1.2001},
       {MakeBar(ten, 1.2002, 1.1990, 1.2010, 1.1998, 3)},
       false},
      {"11:00:00 opens a bar",
       {ten + 3600, "EURUSD", 1.2100, 1.2103},
       {MakeBar(ten, 1.2002, 1.1990, 1.2010, 1.1998, 3), MakeBar(ten + 3600, 1.2102, 1.2100, 1.2103, 1.2102, 1)},
       false},
      {"10:59 is an old tick",
       {ten + 3599, "EURUSD", 1.0, 1.0},
       {MakeBar(ten, 1.2002, 1.1990, 1.2010, 1.1998, 3), MakeBar(ten + 3600, 1.2102, 1.2100, 1.2103, 1.2102, 1)},
       true},
      {"a gap leaves no empty bars",
       {ten + 5 * 3600 + 17, "EURUSD", 1.3000, 1.3002},
       {MakeBar(ten, 1.2002, 1.1990, 1.2010, 1.1998, 3), MakeBar(ten + 3600, 1.2102, 1.2100, 1.2103, 1.2102, 1),
        MakeBar(ten + 5 * 3600, 1.3001, 1.3000, 1.3002, 1.3001, 1)},
       false},
  };
  for (const auto& c : cases) {
    uint32_t version = center_.SeriesVersion("EURUSD", 60);
    // Cleared so that an old tick line from an earlier case cannot count for this one.
    journal_.clear();
    center_.AddTick(c.tick);
    EXPECT_EQ(Bars("EURUSD", 60), c.bars) << c.what;
    // Every tick for the series counts, an old one too.
    EXPECT_EQ(center_.SeriesVersion("EURUSD", 60), version + 1) << c.what;
    char line[128];
    // The brackets hold the last bar's open, 11:00 when the old tick arrives, and then the tick's
    // own time.
    std::snprintf(line, sizeof line, "Old tick EURUSD %.4lf / %.4lf [%d-%d]", c.tick.bid, c.tick.ask, ten + 3600,
                  c.tick.time);
    EXPECT_EQ(Logged(core::Error, line), c.oldTick) << c.what;
  }
}

// Unlike an old tick, a rejected one must leave the version alone as well as the bars.
TEST_F(AddTickTest, RejectedTicksChangeNothing) {
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 60));
  center_.AddTick({kMonday, "EURUSD", 1.2000, 1.2004});
  const auto bars = Bars("EURUSD", 60);
  const uint32_t version = center_.SeriesVersion("EURUSD", 60);
  // The times lie one second after the accepted tick, so no row is turned away for its age. USDJPY
  // has no open series here, and EURUSDX shows that a symbol is matched in full, not by its first
  // letters.
  PriceUpdate rejected[] = {
      {kMonday + 1, "EURUSD", 1.2005, 1.2004},  // bid above ask
      {kMonday + 1, "EURUSD", 0.0, 1.2004},    {kMonday + 1, "EURUSD", -1.0, 1.2004},
      {kMonday + 1, "EURUSD", 1.2, 0.0},       {kMonday + 1, "EURUSD", NAN, 1.2004},
      {kMonday + 1, "USDJPY", 110.0, 110.02},  {kMonday + 1, "EURUSDX", 1.2, 1.2004},
  };
  for (const auto& tick : rejected) {
    center_.AddTick(tick);
    EXPECT_EQ(Bars("EURUSD", 60), bars) << tick.symbol << " " << tick.bid << "/" << tick.ask;
    EXPECT_EQ(center_.SeriesVersion("EURUSD", 60), version) << tick.symbol << " " << tick.bid;
  }
  center_.SetStopFlag(true);
  // Valid in price and time, so only the stop flag can hold it back.
  center_.AddTick({kMonday + 2, "EURUSD", 1.3, 1.3001});
  EXPECT_EQ(Bars("EURUSD", 60), bars) << "ticks after the stop flag";
}

TEST_F(AddTickTest, EveryPeriodOfTheSymbol) {
  for (int32_t period : {1, 5, 15, 30, 60, 240, 1440, 10080, 7})
    ASSERT_TRUE(center_.OpenSeries("EURUSD", period)) << period;
  ASSERT_TRUE(center_.OpenSeries("USDJPY", 1));
  const int32_t t = kMonday + 2 * kDay + 13 * kHour + 47 * 60 + 31;  // Wednesday 13:47:31
  center_.AddTick({t, "EURUSD", 1.2000, 1.2004});
  struct Case {
    int32_t period;
    // The tick's time rounded down to the period: 13:47:31 gives 13:45 for 5 and 15 minutes, 13:30
    // for 30 and 12:00 for 240. Period 7 is counted in steps of 420 seconds from time zero, and
    // the weekly bar goes back to Monday.
    int32_t open;
  } cases[] = {{1, t - 31},
               {5, t - 2 * 60 - 31},
               {15, t - 2 * 60 - 31},
               {30, t - 17 * 60 - 31},
               {60, t - 47 * 60 - 31},
               {240, kMonday + 2 * kDay + 12 * kHour},
               {1440, kMonday + 2 * kDay},
               {10080, kMonday},
               {7, t - (t % 420)}};
  for (const auto& c : cases)
    EXPECT_EQ(Bars("EURUSD", c.period), std::vector<Bar>{MakeBar(c.open, 1.2002, 1.2, 1.2004, 1.2002)}) << c.period;
  EXPECT_TRUE(Bars("USDJPY", 1).empty());
}

// Sunday counts towards the week that follows, so a tick at 23:00 that day opens a bar whose time
// is an hour later than the tick, and Monday's first tick then updates that bar.
TEST_F(AddTickTest, WeeklyBarsStartOnMonday) {
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 10080));
  struct Case {
    const char* what;
    int32_t time;
    std::vector<int32_t> opens;  // bar times after the tick
    // Ticks folded into the last bar so far, starting again at 1 when a new bar opens.
    int32_t lastVolume;
  } cases[] = {
      {"Monday", kMonday + 9 * kHour, {kMonday}, 1},
      {"Friday of the same week", kMonday + 4 * kDay + 22 * kHour, {kMonday}, 2},
      {"Saturday", kMonday + 5 * kDay + 1, {kMonday}, 3},
      {"Sunday opens the next Monday's bar", kMonday + 6 * kDay + 23 * kHour, {kMonday, kMonday + 7 * kDay}, 1},
      {"that Monday", kMonday + 7 * kDay, {kMonday, kMonday + 7 * kDay}, 2},
      {"Thursday after", kMonday + 10 * kDay, {kMonday, kMonday + 7 * kDay}, 3},
  };
  for (const auto& c : cases) {
    center_.AddTick({c.time, "EURUSD", 1.2, 1.2002});
    auto bars = Bars("EURUSD", 10080);
    std::vector<int32_t> opens;
    opens.reserve(bars.size());
    for (const auto& b : bars) opens.push_back(b.time);
    EXPECT_EQ(opens, c.opens) << c.what;
    // EXPECT_EQ does not stop the test, and back() on an empty vector is undefined.
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.back().volume, c.lastVolume) << c.what;
  }
}

TEST_F(AddTickTest, ManyTicksGrowTheSeries) {
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 1));
  // Ticks 60 seconds apart on a one-minute series, so each opens a bar of its own.
  for (int i = 0; i < 1000; ++i) center_.AddTick({kMonday + i * 60, "EURUSD", 1.2, 1.2002});
  auto bars = Bars("EURUSD", 1);
  ASSERT_EQ(bars.size(), 1000u);
  EXPECT_EQ(bars[999].time, kMonday + 999 * 60);
  EXPECT_EQ(center_.BarCount("EURUSD", 1), 1000);
}

}  // namespace
}  // namespace fw::history
