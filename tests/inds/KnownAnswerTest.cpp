// Values worked out by hand from the formulas, on bar series small enough to check on paper.
#include "Fixture.h"
#include "inds/Alligator.h"

namespace fw::inds::test {
namespace {

std::vector<double> ValuesOf(const Indicator& ind, int array = 0) {
  const double* v = ind.Values(array);
  return std::vector<double>(v, v + ind.ValidCount());
}

// Closes 1..6, period 3.
TEST(KnownAnswer, MovingAverageMethodsAndShifts) {
  struct Case {
    const char* keys;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"period=3\nmethod=0\n", {0, 0, 2, 3, 4, 5}},
      {"period=3\nmethod=0\nshift=2\n", {0, 0, 0, 0, 2, 3}},  // line moved two bars right
      {"period=3\nmethod=0\nshift=-2\n", {2, 3, 4, 5, 0, 0}},
      {"period=3\nmethod=0\nshift=6\n", {0, 0, 0, 0, 0, 0}},
      {"period=3\nmethod=0\nshift=-9\n", {0, 0, 0, 0, 0, 0}},
      // k = 0.5: 1, 1.5, 2.25, 3.125, 4.0625, 5.03125; warm-up cleared
      {"period=3\nmethod=1\n", {0, 0, 2.25, 3.125, 4.0625, 5.03125}},
      // S = 6 → 2; S = 6 − 2 + 4 = 8 → 8/3; S = 8 − 8/3 + 5 = 31/3 → 31/9; ...
      {"period=3\nmethod=2\n", {0, 0, 2, 8.0 / 3, 31.0 / 9, (31.0 / 3 - 31.0 / 9 + 6) / 3}},
      // (1·1 + 2·2 + 3·3) / 6, (2 + 6 + 12) / 6, ...
      {"period=3\nmethod=3\n", {0, 0, 14.0 / 6, 20.0 / 6, 26.0 / 6, 32.0 / 6}},
      {"period=1\nmethod=0\n", {1, 2, 3, 4, 5, 6}},
      {"period=7\nmethod=0\n", {0, 0, 0, 0, 0, 0}},
      {"period=3\nmethod=4\n", {0, 0, 0, 0, 0, 0}},  // no such method: nothing computed
  };
  Bars bars = FromCloses({1, 2, 3, 4, 5, 6});
  for (const auto& c : cases) {
    auto ma = Make("Moving Average", c.keys);
    RunOver(*ma, bars);
    ASSERT_EQ(ma->ValidCount(), 6) << c.keys;
    auto got = ValuesOf(*ma);
    for (size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(got[i], c.want[i]) << c.keys << " [" << i << "]";
  }
}

TEST(KnownAnswer, SmoothedOverOneToFour) {
  auto ma = Make("Moving Average", "period=3\nmethod=2\n");
  RunOver(*ma, FromCloses({1, 2, 3, 4}));
  EXPECT_EQ(ValuesOf(*ma), (std::vector<double>{0, 0, 2, (6.0 - 2 + 4) / 3}));
}

TEST(KnownAnswer, MovingAverageWithoutBarsHasNoValues) {
  auto ma = Make("Moving Average");
  RunOver(*ma, FromCloses({1, 2, 3}));
  EXPECT_EQ(ma->ValidCount(), 3);
  RunOver(*ma, {});
  EXPECT_EQ(ma->ValidCount(), 0);
  auto zero = Make("Moving Average", "period=3\n");
  zero->SetPeriod(0);  // a period below 1 never reaches the calculation
  RunOver(*zero, FromCloses({1, 2, 3}));
  EXPECT_EQ(zero->ValidCount(), 0);
}

Bars HighLow(const std::vector<double>& highs, const std::vector<double>& lows) {
  Bars bars;
  for (size_t i = 0; i < highs.size(); ++i) {
    core::Bar b;
    b.time = int32_t(i);
    b.high = highs[i];
    b.low = lows[i];
    b.open = b.close = (highs[i] + lows[i]) / 2;
    bars.push_back(b);
  }
  return bars;
}

// Highs 10, 11, 12, 13 and lows 9, 10, 11, 12: long from bar 1 with SAR(1) = L(0) = 9, EP 11.
// Bar 2: 9 + 0.02·(11 − 9) = 9.04, cut to the lows of bars 1 and 0 → 9; AF 0.04, EP 12.
// Bar 3: 9 + 0.04·(12 − 9) = 9.12 (below lows 11 and 10); AF 0.06, EP 13.
// Bar 4 falls to a low of 8 < 9.12 + ...: turns short at the highest high seen, 13.
TEST(KnownAnswer, SarTurnsLongAtBarOneAndShortOnABreak) {
  Bars bars = HighLow({10, 11, 12, 13, 12.5}, {9, 10, 11, 12, 8});
  auto sar = Make("Parabolic SAR");
  RunOver(*sar, bars);
  auto v = ValuesOf(*sar);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(v[1], 9.0);
  EXPECT_EQ(v[2], 9.0);
  EXPECT_DOUBLE_EQ(v[3], 9.12);
  EXPECT_EQ(v[4], 13.0);
}

TEST(KnownAnswer, SarWithoutADecidingBarIsEmpty) {
  auto sar = Make("Parabolic SAR");
  RunOver(*sar, HighLow({10, 10, 11, 11}, {9, 9, 9, 9}));  // never both higher or both lower
  EXPECT_EQ(ValuesOf(*sar), (std::vector<double>{0, 0, 0, 0}));
}

// Highs 1 2 3 5 5 4 3 2: bar 3 fails pattern A (not above bar 4), bar 4 is an up fractal by
// pattern B (above bars 1 and 2, equal to bar 3, above bars 5 and 6).
TEST(KnownAnswer, FractalPatternBOnEqualHighs) {
  Bars bars = HighLow({1, 2, 3, 5, 5, 4, 3, 2}, {0.5, 1.5, 2.5, 4.5, 4.5, 3.5, 2.5, 1.5});
  auto f = Make("Fractals");
  RunOver(*f, bars);
  EXPECT_EQ(ValuesOf(*f, 0), (std::vector<double>{0, 0, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(ValuesOf(*f, 1), (std::vector<double>(8, 0.0)));
  // The mirror image: lows with an equal pair give a down fractal the same way.
  Bars down = HighLow({9, 8, 7, 5, 5, 6, 7, 8}, {8, 7, 6, 4, 4, 5, 6, 7});
  RunOver(*f, down);
  EXPECT_EQ(ValuesOf(*f, 1), (std::vector<double>{0, 0, 0, 0, 4, 0, 0, 0}));
  EXPECT_EQ(ValuesOf(*f, 0), (std::vector<double>(8, 0.0)));
}

// Each pattern alone at bar 6 (six bars before it, so the vector pass over columns decides it
// too), and near misses that break one condition; highs and mirrored lows, over every runner.
TEST(KnownAnswer, FractalPatternsOneByOne) {
  struct Case {
    const char* label;
    std::vector<double> highs;
    bool marked;  // bar 6 and no other
  };
  const Case kCases[] = {
      {"A", {1, 1, 1, 1, 1, 2, 3, 2, 1}, true},
      {"B", {1, 1, 1, 1, 2, 3, 3, 2, 1}, true},
      {"C", {1, 1, 1, 2, 3, 2, 3, 2, 1}, true},
      {"D", {1, 1, 2, 3, 2, 3, 3, 2, 1}, true},
      {"E", {1, 2, 3, 2, 3, 2, 3, 2, 1}, true},
      {"E but above the bar two before", {1, 2, 3, 3, 2, 3, 3, 2, 1}, false},
      {"A but equal to the bar after", {1, 1, 1, 1, 1, 2, 3, 3, 1}, false},
      {"A with the same bar further on", {1, 1, 1, 1, 1, 2, 3, 2, 1, 1, 2, 3, 2, 1}, true},
  };
  for (const Case& c : kCases) {
    std::vector<double> lows;
    for (double h : c.highs) lows.push_back(10 - h);
    const Bars bars = HighLow(c.highs, lows);
    std::vector<double> wantUp(c.highs.size(), 0.0);
    std::vector<double> wantDown(c.highs.size(), 0.0);
    if (c.marked) {
      wantUp[6] = c.highs[6];
      wantDown[6] = lows[6];
      if (c.highs.size() > 11) {
        wantUp[11] = c.highs[11];
        wantDown[11] = lows[11];
      }
    }
    for (const RunnerCase& runner : kRunners) {
      auto f = Make("Fractals");
      runner.run(*f, bars);
      EXPECT_EQ(ValuesOf(*f, 0), wantUp) << c.label << " over " << runner.name;
      EXPECT_EQ(ValuesOf(*f, 1), wantDown) << c.label << " over " << runner.name;
    }
  }
}

TEST(KnownAnswer, AoAndAcNeedTheirBars) {
  auto ao = Make("AO");
  RunOver(*ao, Walk(34));
  auto v = ValuesOf(*ao);
  ASSERT_EQ(v.size(), 34u);
  for (size_t i = 0; i < 33; ++i) EXPECT_EQ(v[i], 0.0);
  EXPECT_NE(v[33], 0.0);
  RunOver(*ao, Walk(33));
  EXPECT_EQ(ao->ValidCount(), 0);

  auto ac = Make("AC");
  RunOver(*ac, Walk(37));
  EXPECT_EQ(ac->ValidCount(), 0);
  RunOver(*ac, Walk(38));
  auto a = ValuesOf(*ac);
  ASSERT_EQ(a.size(), 38u);
  for (size_t i = 0; i < 37; ++i) EXPECT_EQ(a[i], 0.0);
  EXPECT_NE(a[37], 0.0);
}

// A price whose sums are exact: both averages equal it and AO is exactly 0 (no value).
TEST(KnownAnswer, AoOfAFlatMarketIsZero) {
  auto ao = Make("AO");
  RunOver(*ao, FromCloses(std::vector<double>(50, 1.25)));
  EXPECT_EQ(ValuesOf(*ao), std::vector<double>(50, 0.0));
}

TEST(KnownAnswer, MacdOver26BarsHasOneValueAndNoSignal) {
  auto macd = Make("MACD");
  Bars bars = Walk(26);
  RunOver(*macd, bars);
  auto m = ValuesOf(*macd, 0);
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(m[i], 0.0);
  EXPECT_NE(m[25], 0.0);
  EXPECT_EQ(ValuesOf(*macd, 1), std::vector<double>(26, 0.0));
  RunOver(*macd, Walk(36));
  auto s = ValuesOf(*macd, 1);
  EXPECT_EQ(s[34], 0.0);
  EXPECT_NE(s[35], 0.0);  // first signal at slow + signal
}

TEST(KnownAnswer, MomentumAndZeroOlderPrice) {
  auto mom = Make("Momentum", "period=2\n");
  RunOver(*mom, FromCloses({0, 2, 3, 4, 0, 5}));
  // 3·100/0 has no finite value and counts as none; 4·100/2 = 200; 0·100/3 = 0; 5·100/4 = 125
  EXPECT_EQ(ValuesOf(*mom), (std::vector<double>{0, 0, 0, 200, 0, 125}));
}

TEST(KnownAnswer, CciOfEqualPricesIsZeroWithAnEmptyRange) {
  auto cci = Make("CCI", "period=5\n");
  RunOver(*cci, FromCloses(std::vector<double>(12, 1.5)));
  EXPECT_EQ(ValuesOf(*cci), std::vector<double>(12, 0.0));
  EXPECT_EQ(cci->Bottom(), 0.0);
  EXPECT_EQ(cci->Top(), 0.0);
}

// Period 3 over prices 1, 2, 3, 4 (typical price = close here): SMA(3) = 3, deviations 1, 0, 1
// → MD = 0.015·2/3 = 0.01 and CCI(3) = (4 − 3)/0.01 = 100; likewise −100 for a falling step.
TEST(KnownAnswer, CciByHandAndItsRange) {
  auto cci = Make("CCI", "period=3\n");
  RunOver(*cci, FromCloses({1, 2, 3, 4, 3, 2}));
  auto v = ValuesOf(*cci);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_NEAR(v[2], 100, 1e-9);
  EXPECT_NEAR(v[3], 100, 1e-9);
  // 3, 4, 3: SMA 10/3, deviations 1/3, 2/3, 1/3 → MD = 0.015·(4/3)/3, CCI = (−1/3)/MD = −50
  EXPECT_NEAR(v[4], -50, 1e-9);
  EXPECT_NEAR(v[5], -100, 1e-9);  // 4, 3, 2: SMA 3, MD 0.01, (2 − 3)/0.01
  EXPECT_DOUBLE_EQ(cci->Top(), std::max(-1000.0, *std::max_element(v.begin() + 2, v.end())));
  EXPECT_DOUBLE_EQ(cci->Bottom(), std::min(1000.0, *std::min_element(v.begin() + 2, v.end())));
}

TEST(KnownAnswer, RsiOfRisingPrices) {
  std::vector<double> closes;
  closes.reserve(30);
  for (int i = 0; i < 30; ++i) closes.push_back(1 + 0.01 * i);
  auto rsi = Make("RSI", "period=14\nperiod2=5\n");
  RunOver(*rsi, FromCloses(closes));
  auto first = ValuesOf(*rsi, 0);
  auto second = ValuesOf(*rsi, 1);
  for (size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(first[i], i < 14 ? 0.0 : 100.0 * 100 / 101) << i;
    EXPECT_EQ(second[i], i < 5 ? 0.0 : 100.0 * 100 / 101) << i;
  }
  auto longer = Make("RSI", "period=30\n");
  RunOver(*longer, FromCloses(closes));
  EXPECT_EQ(ValuesOf(*longer, 0), std::vector<double>(30, 0.0));
}

TEST(KnownAnswer, StochasticStartsAtEightAndTen) {
  auto st = Make("Stochastic Oscillator");
  RunOver(*st, Walk(30));
  auto k = ValuesOf(*st, 0);
  auto d = ValuesOf(*st, 1);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(k[i], 0.0) << i;
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(d[i], 0.0) << i;
  EXPECT_NE(k[8], 0.0);
  EXPECT_NE(d[10], 0.0);
  // Bars 4..8 with highs 2..6 and lows 1..5, closes at the high: %K = 100 each.
  std::vector<double> h, l;
  for (int i = 0; i < 12; ++i) h.push_back(2 + i), l.push_back(1 + i);
  Bars up = HighLow(h, l);
  for (auto& b : up) b.close = b.high;
  RunOver(*st, up);
  EXPECT_EQ(ValuesOf(*st, 0)[8], 100.0);
  EXPECT_EQ(ValuesOf(*st, 1)[10], 100.0);
}

TEST(KnownAnswer, StochasticWithoutRangeHasNoValues) {
  auto st = Make("Stochastic Oscillator");
  RunOver(*st, FromCloses(std::vector<double>(20, 1.1)));  // highest = lowest everywhere
  EXPECT_EQ(ValuesOf(*st, 0), std::vector<double>(20, 0.0));
  EXPECT_EQ(ValuesOf(*st, 1), std::vector<double>(20, 0.0));
}

// Period 2: bar 2 has highest high 4, lowest low 1 (bars 1, 2), close 4 → −(4 − 4)·100/3 = 0;
// bar 3: highest 5, lowest 2, close 3 → −(5 − 3)·100/3.
TEST(KnownAnswer, WilliamsAtTheHighIsZero) {
  Bars bars = HighLow({2, 3, 4, 5}, {0, 1, 2, 3});
  bars[2].close = 4;
  bars[3].close = 3;
  auto w = Make("Williams %R", "period=2\n");
  RunOver(*w, bars);
  auto v = ValuesOf(*w);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(v[2], 0.0);
  EXPECT_DOUBLE_EQ(v[3], -(5.0 - 3) * 100 / 3);
}

TEST(KnownAnswer, AtrWithPeriodOneIsTheTrueRange) {
  Bars bars = Walk(40);
  auto atr = Make("ATR", "period=1\n");
  RunOver(*atr, bars);
  EXPECT_EQ(ValuesOf(*atr, 0), ValuesOf(*atr, 1));
  EXPECT_EQ(ValuesOf(*atr, 1)[0], bars[0].high - bars[0].low);
  // A gap: true range reaches back to the previous close.
  Bars gap = HighLow({2, 6}, {1, 5});
  gap[0].close = 1.5;
  RunOver(*atr, gap);
  EXPECT_EQ(ValuesOf(*atr, 1), (std::vector<double>{1, 6 - 1.5}));
}

// Period 2 (k = 2/3) on highs 10, 12, 12.5, 12.5 and lows 9, 9.5, 11, 10, closes as medians:
// bar 1: up 2, down 0 (−0.5 → 0), prev 9.5, TR = max(2.5, 2.5, 0) = 2.5 → pdi 80;
// bar 2: up 0.5, down 0, prev 10.75, TR = max(1.5, 1.75, 0.25) = 1.75 → pdi 200/7;
// bar 3: up 0, down 1, prev 11.75, TR = max(2.5, 0.75, 1.75) = 2.5 → mdi 40.
// +DI: 80·2/3 = 53.33.., then 200/7·2/3 + 53.33../3, cleared at 0, 1; −DI(3) = 40·2/3 + 0.
TEST(KnownAnswer, AdxByHand) {
  Bars bars = HighLow({10, 12, 12.5, 12.5}, {9, 9.5, 11, 10});
  auto adx = Make("ADX", "period=2\n");
  RunOver(*adx, bars);
  auto a = ValuesOf(*adx, 0);
  auto plus = ValuesOf(*adx, 1);
  auto minus = ValuesOf(*adx, 2);
  const double k = 2.0 / 3;
  double p1 = 80 * k;
  double p2 = (200.0 / 7) * k + p1 * (1 - k);
  double p3 = 0 * k + p2 * (1 - k);
  double m3 = 40 * k;
  EXPECT_EQ(plus[0], 0.0);
  EXPECT_EQ(plus[1], 0.0);
  EXPECT_DOUBLE_EQ(plus[2], p2);
  EXPECT_DOUBLE_EQ(plus[3], p3);
  EXPECT_EQ(minus[2], 0.0);
  EXPECT_DOUBLE_EQ(minus[3], m3);
  // n = 4 ≥ 2p: ADX positions 0..3 cleared.
  EXPECT_EQ(a, std::vector<double>(4, 0.0));
  // With one more bar: A(4) = DX(4)·k + A(3)·(1 − k), A(3) = DX(3)·k (A(1) = 0, A(2) = DX(2)·k ...).
  bars.push_back(bars.back());
  RunOver(*adx, bars);
  a = ValuesOf(*adx, 0);
  EXPECT_EQ(a[3], 0.0);
  EXPECT_NE(a[4], 0.0);
}

// The Alligator on 100 bars: a tick in the newest bar recomputes the last value only, a new bar
// the last two; both equal a full calculation.
TEST(KnownAnswer, AlligatorRecomputesOnlyTheNewestValues) {
  Bars bars = Walk(101);
  Bars first(bars.begin(), bars.begin() + 100);
  Alligator a;
  a.Calculate(RecordOf(first));
  for (int l = 0; l < 3; ++l) EXPECT_EQ(a.LastRecomputedFrom(l), 0);

  first.back().close += 0.001;
  first.back().high += 0.002;
  a.Calculate(RecordOf(first));
  for (int l = 0; l < 3; ++l) EXPECT_EQ(a.LastRecomputedFrom(l), 99);
  Alligator full;
  full.Calculate(RecordOf(first));
  for (int l = 0; l < 3; ++l) EXPECT_EQ(ValuesOf(a, l), ValuesOf(full, l));

  first.push_back(bars[100]);
  a.Calculate(RecordOf(first));
  for (int l = 0; l < 3; ++l) EXPECT_EQ(a.LastRecomputedFrom(l), 99);
  Alligator full2;
  full2.Calculate(RecordOf(first));
  for (int l = 0; l < 3; ++l) EXPECT_EQ(ValuesOf(a, l), ValuesOf(full2, l));
}

TEST(KnownAnswer, AlligatorCalculatesAfreshForAnotherChartOrParameters) {
  Bars bars = Walk(60);
  Alligator a;
  a.Calculate(RecordOf(bars, "EURUSD", 60));
  a.Calculate(RecordOf(bars, "GBPUSD", 60));
  EXPECT_EQ(a.LastRecomputedFrom(0), 0);
  a.Calculate(RecordOf(bars, "GBPUSD", 240));
  EXPECT_EQ(a.LastRecomputedFrom(0), 0);
  a.Calculate(RecordOf(bars, "GBPUSD", 240));
  EXPECT_EQ(a.LastRecomputedFrom(0), 59);
  a.SetMethod(0);
  a.Calculate(RecordOf(bars, "GBPUSD", 240));
  EXPECT_EQ(a.LastRecomputedFrom(0), 0);
  Bars more = Walk(62);
  a.Calculate(RecordOf(more, "GBPUSD", 240));  // two bars more: not incremental
  EXPECT_EQ(a.LastRecomputedFrom(0), 0);
}

// Random ticks into the newest bar and new bars, for every method: after each step the cached
// result equals a calculation from scratch, bit for bit.
TEST(KnownAnswer, AlligatorIncrementalEqualsFullCalculation) {
  uint32_t s = 99;
  auto rnd = [&s] {
    s = s * 1103515245u + 12345u;
    return double((s >> 8) & 0xFFFF) / 65536.0;
  };
  for (int method = 0; method < 4; ++method) {
    for (int shortSeries : {0, 1}) {
      Bars bars = Walk(shortSeries ? 13 : 40, 5 + uint32_t(method));
      Alligator a;
      a.SetMethod(method);
      a.SetLine(Alligator::kJaw, 13, 8, 0xFF0000);
      for (int step = 0; step < 200; ++step) {
        if (rnd() < 0.3) {
          core::Bar b = bars.back();
          b.time += 60;
          b.open = b.close;
          b.high = b.low = b.close;
          bars.push_back(b);
        }
        core::Bar& last = bars.back();
        last.close += (rnd() - 0.5) * 0.002;
        last.high = std::max(last.high, last.close);
        last.low = std::min(last.low, last.close);
        a.Calculate(RecordOf(bars));
        Alligator full;
        full.SetMethod(method);
        full.Calculate(RecordOf(bars));
        ASSERT_EQ(a.ValidCount(), full.ValidCount());
        for (int l = 0; l < 3; ++l)
          ASSERT_EQ(ValuesOf(a, l), ValuesOf(full, l)) << "method " << method << " step " << step << " line " << l;
      }
    }
  }
}

}  // namespace
}  // namespace fw::inds::test
