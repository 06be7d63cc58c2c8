// The time axis labels: the step follows period and zoom, hours and minutes within a day, the
// date where a day begins, the year where a year begins, and no two labels touching.
#include <gtest/gtest.h>

#include <random>

#include "inds/TimeAxis.h"

namespace fw::inds::test {
namespace {

// Builds synthetic bars at known times, runs them through TimeAxisLabels with a fixed-width text
// measure, and compares the pixel positions and texts that come back. Labels depend on bar times,
// the first visible bar, the pixel range, zoom and period, so each test fills one TimeAxisInput
// and calls the function directly. One test compares exact results worked out by hand, one checks
// the step in seconds by itself, one checks spacing over random gaps, and one checks the inputs
// that must give nothing.
constexpr int32_t kMonday = 1704067200;  // 2024-01-01 00:00 UTC

// 6 pixels a character, as a small chart font measures.
int32_t Width(const std::string& text) { return int32_t(text.size()) * 6; }

// Evenly spaced bars with no gaps; only the time is set, since the labels under test are compared
// by time and position. The sum is 32-bit: the longest row here, 300 weekly bars from 2015, ends
// near 1601251200 and still fits.
std::vector<core::Bar> Bars(int32_t from, int32_t seconds, int count) {
  std::vector<core::Bar> bars(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) bars[size_t(i)].time = from + i * seconds;
  return bars;
}

struct Case {
  const char* what;
  // Times are in seconds and period in minutes, so seconds is period * 60. slots is the visible
  // width in bars; the pixel width is slots * zoom.
  int32_t from, seconds, count, first, zoom, period, slots;
  std::vector<std::pair<int32_t, std::string>> labels;  // x from the left edge, text
};

TEST(TimeAxisTest, LabelsByPeriodAndZoom) {
  // In the first row 06:00 is bar 6 at x 48, but the date at x 0 is 10 characters or 60 pixels
  // wide, so that hour is dropped and 12:00 at 96 is next. In the weekly row the first bar of 2016
  // is bar 52, giving (52 - 10) * 2 = 84. Its last label starts at 398 of 400: the start has to be
  // inside, the text may run past.
  const Case cases[] = {
      {"H1 zoom 8: every 6 hours, the date at midnight, no hour over a date",
       kMonday,
       3600,
       200,
       0,
       8,
       60,
       60,
       {{0, "2024.01.01"},
        {96, "12:00"},
        {144, "18:00"},
        {192, "2024.01.02"},
        {288, "12:00"},
        {336, "18:00"},
        {384, "2024.01.03"}}},
      {"H1 zoom 4: a day per 96 pixels leaves room for dates only",
       kMonday,
       3600,
       200,
       0,
       4,
       60,
       80,
       {{0, "2024.01.01"}, {96, "2024.01.02"}, {192, "2024.01.03"}, {288, "2024.01.04"}}},
      {"M5 zoom 4 from 13:25: hours, no date within the day",
       kMonday + 13 * 3600 + 25 * 60,
       300,
       60,
       1,
       4,
       5,
       40,
       {{24, "14:00"}, {72, "15:00"}, {120, "16:00"}}},
      {"M5 across midnight: the new day's date, no hour over it",
       kMonday + 22 * 3600,
       300,
       60,
       1,
       4,
       5,
       50,
       {{44, "23:00"}, {92, "2024.01.02"}, {188, "02:00"}}},
      {"D1 zoom 4: months, the year where it begins",
       1730419200,  // 2024-11-01
       86400,
       120,
       0,
       4,
       1440,
       100,
       {{0, "2024.11.01"}, {120, "2024.12.01"}, {244, "2025"}, {368, "2025.02.01"}}},
      {"W1 zoom 2: years",
       1420416000,  // 2015-01-05, a Monday
       7 * 86400,
       300,
       10,
       2,
       10080,
       200,
       {{84, "2016"}, {188, "2017"}, {292, "2018"}, {398, "2019"}}},
  };
  for (const Case& c : cases) {
    const auto bars = Bars(c.from, c.seconds, c.count);
    TimeAxisInput in;
    in.bars = bars.data();
    in.count = c.count;
    in.first = c.first;
    in.left = 0;
    in.right = c.slots * c.zoom;
    in.zoom = c.zoom;
    in.period = c.period;
    const auto labels = TimeAxisLabels(in, Width);
    std::vector<std::pair<int32_t, std::string>> got;
    for (const TimeLabel& l : labels) {
      got.emplace_back(l.x, l.text);
      // With left at 0, a label's x must be the slot of the bar it names, so a right text on the
      // wrong bar fails here too.
      EXPECT_EQ(l.x, (l.bar - c.first) * c.zoom) << c.what;
    }
    EXPECT_EQ(got, c.labels) << c.what;
  }
}

// Steps are in seconds. Turned into pixels, each expected step covers at least the 38 passed in:
// H1 at zoom 4 gives 12 bars * 4 = 48, and D1 at zoom 1 gives 91 bars * 1 = 91.
TEST(TimeAxisTest, StepGrowsWithPeriodAndShrinksWithZoom) {
  struct StepCase {
    int32_t period, zoom;
    int64_t step;
  } cases[] = {{1, 16, 300},           {1, 1, 3600},          {5, 4, 3600},
               {60, 4, 12 * 3600},     {60, 16, 3 * 3600},    {60, 1, 2 * 86400},
               {1440, 16, 7 * 86400},  {1440, 1, 91 * 86400}, {10080, 16, 30 * 86400},
               {10080, 1, 365 * 86400}};
  for (const auto& c : cases) EXPECT_EQ(TimeAxisStep(c.period, c.zoom, 38), c.step) << c.period << " " << c.zoom;
}

// Whatever the period, zoom and gaps in the bars (weekends, missing hours), labels keep apart and
// stand in order, each on its bar's slot.
TEST(TimeAxisTest, LabelsNeverTouch) {
  // A fixed seed repeats the same gaps on each run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int32_t period : {1, 5, 15, 30, 60, 240, 1440, 10080})
    for (int32_t zoom : {1, 2, 4, 8, 16}) {
      std::vector<core::Bar> bars;
      // Long periods from 1970, so that their decades of bars stay within the time stamps.
      int64_t t = period >= 1440 ? 0 : kMonday;
      // 1000 bars lie left of the view, 1200 / zoom fill it and 10 lie beyond the right edge, so
      // neither end of the array coincides with an edge of the view.
      for (int i = 0; i < 1000 + 1200 / zoom + 10; ++i) {
        bars.push_back({});
        bars.back().time = int32_t(t);
        const bool gap = period < 1440 && random() % 10 == 0;
        // A gap advances 1 to 50 periods, about once in ten bars. The sum is kept in 64 bits and
        // cut to 32 only when stored.
        t += int64_t(period) * 60 * (1 + (gap ? random() % 50 : 0));
      }
      TimeAxisInput in;
      in.bars = bars.data();
      in.count = int32_t(bars.size());
      in.first = 1000;
      // A left edge other than 0 shows that x is offset by it.
      in.left = 5;
      in.right = 5 + 1200;
      in.zoom = zoom;
      in.period = period;
      const auto labels = TimeAxisLabels(in, Width);
      // Without this check an empty result would pass the loop below untested.
      EXPECT_FALSE(labels.empty()) << period << " " << zoom;
      for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].x, 5 + (labels[i].bar - 1000) * zoom);
        EXPECT_LT(labels[i].x, in.right);
        if (i > 0) {
          EXPECT_GE(labels[i].x, labels[i - 1].x + Width(labels[i - 1].text) + in.gap) << period << " " << zoom;
        }
      }
    }
}

TEST(TimeAxisTest, NothingWithoutVisibleBars) {
  const auto bars = Bars(kMonday, 3600, 10);
  TimeAxisInput in;
  // A usable width, so the first empty result comes from having no bars.
  in.right = 100;
  EXPECT_TRUE(TimeAxisLabels(in, Width).empty());
  in.bars = bars.data();
  in.count = 10;
  // Ten bars have indexes 0 to 9, so 10 is the first one past the end.
  in.first = 10;
  EXPECT_TRUE(TimeAxisLabels(in, Width).empty());
  in.first = -1;
  EXPECT_TRUE(TimeAxisLabels(in, Width).empty());
  // The first bar is valid again, which leaves the empty width as the reason for the last result.
  in.first = 0;
  in.right = 0;
  EXPECT_TRUE(TimeAxisLabels(in, Width).empty());
}

}  // namespace
}  // namespace fw::inds::test
