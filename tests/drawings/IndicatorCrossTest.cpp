// "RSI(14) crosses 70" over a long random walk: the crossings of the program's RSI buffer are
// those of a textbook RSI over the same bars, and those a plain neighbour-by-neighbour scan finds.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace fw::drawings
