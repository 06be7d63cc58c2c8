// The calculations with running sums against the textbook loops over 200,000 bars, where
// rounding in a running sum would have time to build up: prices near 1.3, near 20000, and a
// fall from 20000 to about 1.3, which leaves the errors of large sums behind in small ones.
#include <functional>

#include "Fixture.h"
#include "Reference.h"

namespace fw::inds::test {
namespace {

// Checks indicators against the plain reference loops in ref on long synthetic price walks.
// LongWalk builds the bars, and kCases pairs an indicator kind and its keys with the series to
// expect. The first test compares each output array with its reference under each runner; the
// second runs one indicator twice and compares it with itself, so it needs no reference.
constexpr int kLongBars = 200000;

// A geometric random walk with unrounded prices from `start` towards `end`.
Bars LongWalk(double start, double end, uint32_t seed) {
  return fw::test::RandomWalk(
      kLongBars,
      {.seed = seed, .start = start, .round4 = false, .geometric = true, .drift = std::log(end / start) / kLongBars});
}

struct Walk {
  const char* name;
  double start;
  double end;
};

const Walk kWalks[] = {{"near 1.3", 1.3, 1.3}, {"near 20000", 20000, 20000}, {"20000 down to 1.3", 20000, 1.3}};

using V = std::vector<ref::Series>;

struct Case {
  const char* label;
  const char* kind;
  const char* keys;
  std::function<V(const Bars&)> expect;
};

// Empty keys leave a kind at its defaults, so the numbers given to the reference must equal those
// defaults. The expected series stand in the order of the indicator's arrays.
const Case kCases[] = {
    {"SMA 21", "Moving Average", "period=21\nmethod=0\n",
     [](const Bars& b) { return V{ref::MovingAverage(b, 21, 0, 0, 0)}; }},
    {"EMA 21", "Moving Average", "period=21\nmethod=1\n",
     [](const Bars& b) { return V{ref::MovingAverage(b, 21, 1, 0, 0)}; }},
    {"smoothed 13 median", "Moving Average", "period=13\nmethod=2\nprice=4\n",
     [](const Bars& b) { return V{ref::MovingAverage(b, 13, 2, 0, 4)}; }},
    {"LWMA 21 typical", "Moving Average", "period=21\nmethod=3\nprice=5\n",
     [](const Bars& b) { return V{ref::MovingAverage(b, 21, 3, 0, 5)}; }},
    {"LWMA 200", "Moving Average", "period=200\nmethod=3\n",
     [](const Bars& b) { return V{ref::MovingAverage(b, 200, 3, 0, 0)}; }},
    {"RSI 14, 5", "RSI", "period=14\nperiod2=5\n",
     [](const Bars& b) {
       return V{ref::RsiLine(b, 14, 0), ref::RsiLine(b, 5, 0)};
     }},
    {"MACD", "MACD", "",
     [](const Bars& b) {
       ref::Series macd, sig;
       ref::Macd(b, 12, 26, 9, 0, macd, sig);
       return V{macd, sig};
     }},
    {"CCI 14", "CCI", "", [](const Bars& b) { return V{ref::Cci(b, 14, 5)}; }},
    {"ATR 14", "ATR", "",
     [](const Bars& b) {
       ref::Series atr, tr;
       ref::Atr(b, 14, atr, tr);
       return V{atr, tr};
     }},
    {"ADX 14", "ADX", "",
     [](const Bars& b) {
       ref::Series adx, plus, minus;
       ref::Adx(b, 14, 0, adx, plus, minus);
       return V{adx, plus, minus};
     }},
    {"Momentum 14", "Momentum", "", [](const Bars& b) { return V{ref::Momentum(b, 14, 0)}; }},
    {"AO", "AO", "", [](const Bars& b) { return V{ref::Ao(b)}; }},
    {"AC", "AC", "",
     [](const Bars& b) {
       return V{ref::Ac(b), ref::Ao(b)};
     }},
    {"SAR", "Parabolic SAR", "", [](const Bars& b) { return V{ref::Sar(b, 0.02, 0.2)}; }},
};

TEST(LongSeries, RunningSumsStayWithTheTextbookLoops) {
  for (const Walk& w : kWalks) {
    const Bars bars = LongWalk(w.start, w.end, 4242);
    for (const Case& c : kCases) {
      const V want = c.expect(bars);
      for (const RunnerCase& runner : kRunners) {
        // A new indicator for each runner, so that no result is left over from the one before.
        auto ind = Make(c.kind, c.keys);
        ASSERT_TRUE(ind) << c.kind;
        runner.run(*ind, bars);
        const std::string what = std::string(c.label) + " " + w.name + " over " + runner.name;
        ASSERT_EQ(ind->ArrayCount(), int(want.size())) << what;
        for (size_t a = 0; a < want.size(); ++a)
          ExpectSeries(*ind, int(a), want[a], what + " array " + std::to_string(a));
      }
    }
  }
}

// A second calculation over the same arrays (the steady state the charts live in) gives the same
// values as the first.
TEST(LongSeries, RecalculationGivesTheSameValues) {
  const Bars bars = LongWalk(20000, 1.3, 99);
  for (const RunnerCase& runner : kRunners) {
    for (const Case& c : kCases) {
      auto ind = Make(c.kind, c.keys);
      runner.run(*ind, bars);
      std::vector<std::vector<double>> first;
      first.reserve(size_t(ind->ArrayCount()));
      // Copied, because the second run works on the arrays that Values points into.
      for (int a = 0; a < ind->ArrayCount(); ++a) first.emplace_back(ind->Values(a), ind->Values(a) + bars.size());
      // Same object, same bars. The comparison below is exact, with no tolerance.
      runner.run(*ind, bars);
      for (int a = 0; a < ind->ArrayCount(); ++a)
        EXPECT_TRUE(std::equal(first[size_t(a)].begin(), first[size_t(a)].end(), ind->Values(a)))
            << c.label << " over " << runner.name << " " << a;
    }
  }
}

}  // namespace
}  // namespace fw::inds::test
