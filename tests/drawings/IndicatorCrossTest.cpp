// "RSI(14) crosses 70" over a long random walk: the crossings of the program's RSI buffer are
// those of a textbook RSI over the same bars, and those a plain neighbour-by-neighbour scan finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "drawings/Crossings.h"
#include "inds/Fixture.h"
#include "inds/Reference.h"
#include "inds/Rsi.h"

namespace fw::drawings {
namespace {

TEST(IndicatorCrossings, RsiCrossesSeventyOncePerCrossing) {
  constexpr int kPeriod = 14;
  const inds::test::Bars bars = inds::test::Walk(3000, 777);
  inds::Rsi rsi;
  rsi.SetPeriod(kPeriod);
  inds::test::RunOver(rsi, bars);
  const double* values = rsi.Values(0);
  ASSERT_NE(values, nullptr);
  // The buffer's first values are the warm-up, held at 0: the alert reads from the first computed.
  const std::span<const double> program(values + kPeriod, bars.size() - kPeriod);
  const inds::ref::Series textbook = inds::ref::RsiLine(bars, kPeriod, 0);
  const std::span<const double> reference(textbook.data() + kPeriod, textbook.size() - kPeriod);

  // With no value at 70 itself (nor within rounding of it) a crossing is simply a pair of
  // neighbours on either side.
  std::vector<Crossing> scan;
  for (size_t i = 0; i < reference.size(); ++i) {
    ASSERT_GT(std::fabs(reference[i] - 70), 1e-6) << i;
    if (i > 0 && (reference[i - 1] < 70) != (reference[i] < 70))
      scan.push_back({int32_t(i), reference[i] > 70 ? CrossDirection::Up : CrossDirection::Down});
  }
  ASSERT_GT(scan.size(), 10u);  // the walk goes over 70 many times

  EXPECT_EQ(LevelCrossings(program, 70, CrossDirection::Either), scan);
  EXPECT_EQ(LevelCrossings(reference, 70, CrossDirection::Either), scan);
  std::vector<Crossing> ups;
  for (const Crossing& c : scan)
    if (c.direction == CrossDirection::Up) ups.push_back(c);
  EXPECT_EQ(LevelCrossings(program, 70, CrossDirection::Up), ups);

  // The same, tick by tick on a watch: each crossing once.
  CrossWatch watch;
  size_t fired = 0;
  for (double v : program) fired += watch.Feed(v - 70).has_value();
  EXPECT_EQ(fired, scan.size());
}

// The same crossings found tick by tick: the bars are built from a replayed price path, the RSI
// computed again on every tick over the bars so far (the forming bar moving), and each crossing
// of the closed series reported once, at its bar.
TEST(IndicatorCrossings, RsiWatchedTickByTickOnAReplayedPath) {
  constexpr int kPeriod = 14;
  constexpr int kTicksPerBar = 4;
  const inds::test::Bars path = inds::test::Walk(400, 99);
  // Four ticks a bar: open, high, low, close; the bar grows as they come.
  inds::test::Bars bars;
  IndicatorWatch watch(70, CrossDirection::Either, kPeriod);
  std::vector<Crossing> fired;
  for (const core::Bar& whole : path) {
    for (int t = 0; t < kTicksPerBar; ++t) {
      const double prices[kTicksPerBar] = {whole.open, whole.high, whole.low, whole.close};
      if (t == 0)
        bars.push_back(core::MakeBar(whole.time, whole.open, whole.open, whole.open, whole.open, whole.volume));
      core::Bar& forming = bars.back();
      forming.close = prices[t];
      forming.high = std::max(forming.high, prices[t]);
      forming.low = std::min(forming.low, prices[t]);
      inds::Rsi rsi;
      rsi.SetPeriod(kPeriod);
      inds::test::RunOver(rsi, bars);
      if (!rsi.Values(0)) continue;
      for (const Crossing& c : watch.Update({rsi.Values(0), bars.size()})) fired.push_back(c);
    }
  }
  ASSERT_EQ(bars, path);
  // Against the closed series: every crossing there was reported at its bar, once. The forming
  // bar may cross and come back within its ticks, which the closed series never shows; those
  // come in pairs at one bar.
  const inds::ref::Series closed = inds::ref::RsiLine(path, kPeriod, 0);
  const std::vector<Crossing> want =
      LevelCrossings(std::span<const double>(closed).subspan(kPeriod), 70, CrossDirection::Either);
  ASSERT_GT(want.size(), 4u);
  std::vector<Crossing> extra;
  size_t k = 0;
  for (const Crossing& c : fired) {
    if (k < want.size() && c.index == want[k].index + kPeriod && c.direction == want[k].direction) ++k;
    else extra.push_back(c);
  }
  EXPECT_EQ(k, want.size());
  ASSERT_EQ(extra.size() % 2, 0u);
  for (size_t i = 0; i < extra.size(); i += 2) {
    EXPECT_EQ(extra[i].index, extra[i + 1].index);
    EXPECT_NE(extra[i].direction, extra[i + 1].direction);
  }
}

TEST(IndicatorCrossings, WatchOverAGrowingBuffer) {
  IndicatorWatch watch(70, CrossDirection::Up, 1);
  std::vector<double> buffer = {0, 65};  // position 0 is warm-up
  EXPECT_TRUE(watch.Update(buffer).empty());
  buffer[1] = 72;  // the forming value rises through the level
  EXPECT_EQ(watch.Update(buffer), (std::vector<Crossing>{{1, CrossDirection::Up}}));
  EXPECT_TRUE(watch.Update(buffer).empty());  // the same value again: no second firing
  buffer[1] = 69;
  EXPECT_TRUE(watch.Update(buffer).empty());  // down, not wanted
  buffer.insert(buffer.end(), {68, 71, 75});  // three bars at once, after a pause
  EXPECT_EQ(watch.Update(buffer), (std::vector<Crossing>{{3, CrossDirection::Up}}));
  EXPECT_TRUE(watch.Update(std::vector<double>{0, 50}).empty());  // reloaded: the side starts again
  EXPECT_EQ(watch.Update(std::vector<double>{0, 50, 80}), (std::vector<Crossing>{{2, CrossDirection::Up}}));
}

}  // namespace
}  // namespace fw::drawings
