// The price columns a chart keeps beside its bars, and the calculations that read them: they must
// give what the same calculation gives over whole bars.
#include <limits>

#include "Fixture.h"
#include "inds/kernels/Columns.h"

namespace fw::inds::test {
namespace {

std::vector<double> Column(const double* c, int32_t n) { return {c, c + n}; }

TEST(BarColumns, FollowTheBarsFromTheFirstChangedOne) {
  Bars bars = Walk(6);
  BarColumns columns;
  columns.Update(bars.data(), 6);
  ChartRecord r = RecordOf(bars);
  columns.AttachTo(r);
  ASSERT_NE(r.columns.close, nullptr);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(r.columns.open[i], bars[size_t(i)].open);
    EXPECT_EQ(r.columns.low[i], bars[size_t(i)].low);
    EXPECT_EQ(r.columns.high[i], bars[size_t(i)].high);
    EXPECT_EQ(r.columns.close[i], bars[size_t(i)].close);
  }

  // A tick on the last bar and a new bar: only bars from 5 on are read again.
  const double before = bars[4].close;
  bars[4].close = 9;  // a change the update is told nothing of
  bars[5].close = 7;
  bars.push_back(core::MakeBar(0, 1, 1, 1, 8, 0));
  columns.Update(bars.data(), 7, 5);
  r = RecordOf(bars);
  columns.AttachTo(r);
  EXPECT_EQ(Column(r.columns.close + 4, 3), (std::vector<double>{before, 7, 8}));

  // A shorter copy drops the end; a `from` past the kept ones reads from the first missing one.
  columns.Update(bars.data(), 3, 0);
  EXPECT_EQ(columns.Count(), 3);
  columns.Update(bars.data(), 7, 6);
  r = RecordOf(bars);
  columns.AttachTo(r);
  EXPECT_EQ(Column(r.columns.close, 7)[4], 9.0);
}

TEST(BarColumns, LentOnlyToARecordOfTheSameBarCount) {
  Bars bars = Walk(5);
  BarColumns columns;
  columns.Update(bars.data(), 4);
  ChartRecord r = RecordOf(bars);
  columns.AttachTo(r);
  EXPECT_EQ(r.columns.close, nullptr);
  EXPECT_EQ(r.columns.high, nullptr);
  columns.Update(bars.data(), 5);
  columns.AttachTo(r);
  EXPECT_NE(r.columns.high, nullptr);
  r.bars = nullptr;
  columns.AttachTo(r);
  EXPECT_EQ(r.columns.low, nullptr);
  columns.Update(nullptr, 5);
  EXPECT_EQ(columns.Count(), 0);
}

// Momentum over a column is the same expression as over bars, so the bits agree, also for the
// positions the vectors leave over at either end and for prices that give no finite value.
TEST(ColumnPasses, MomentumGivesTheBitsOfTheBarPass) {
  WithEachVectorWidth([] {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 40}) {
      Bars bars = Walk(n, 31 + uint32_t(n));
      if (n > 8) {
        bars[3].close = 0;  // divides by zero 2 bars later
        bars[5].close = inf;
        bars[7].close = nan;
        bars[8].open = 0;
      }
      for (int price : {0, 1, 2, 3}) {
        for (int p : {1, 2, 3, 5}) {
          const std::string keys = "period=" + std::to_string(p) + "\nprice=" + std::to_string(price) + "\n";
          auto overBars = Make("Momentum", keys);
          auto overColumns = Make("Momentum", keys);
          RunOver(*overBars, bars);
          RunOverColumns(*overColumns, bars);
          const std::string what = "n " + std::to_string(n) + " " + keys;
          ASSERT_EQ(overColumns->ValidCount(), overBars->ValidCount()) << what;
          for (int32_t i = 0; i < overBars->ValidCount(); ++i) {
            const double want = overBars->Values(0)[i];
            const double got = overColumns->Values(0)[i];
            EXPECT_TRUE(SameBits(got, want)) << what << " [" << i << "] " << got << " vs " << want;
            EXPECT_TRUE(std::isfinite(got)) << what << " [" << i << "]";
          }
        }
      }
    }
  });
}

// A flat market has exact sums: AO and AC are exactly 0 over columns too, and the series of a
// walk agrees with the pass over bars position by position.
TEST(ColumnPasses, AoAndAcAgreeWithTheBarPass) {
  WithEachVectorWidth([] {
    for (const char* kind : {"AO", "AC"}) {
      auto flat = Make(kind);
      RunOverColumns(*flat, FromCloses(std::vector<double>(1100, 1.25)));
      ASSERT_EQ(flat->ValidCount(), 1100) << kind;
      for (int32_t i = 0; i < 1100; ++i) EXPECT_EQ(flat->Values(0)[i], 0.0) << kind << " [" << i << "]";

      for (int n : {34, 35, 38, 39, 41, 1024, 1025, 1029, 2100}) {
        Bars bars = Walk(n, 7);
        auto overBars = Make(kind);
        auto overColumns = Make(kind);
        RunOver(*overBars, bars);
        RunOverColumns(*overColumns, bars);
        ASSERT_EQ(overColumns->ValidCount(), overBars->ValidCount()) << kind << " " << n;
        if (overBars->ValidCount() == 0) continue;  // AC before its 38th bar
        for (int a = 0; a < overBars->ArrayCount(); ++a)
          ExpectSeries(*overColumns, a,
                       std::vector<double>(overBars->Values(a), overBars->Values(a) + overBars->ValidCount()),
                       std::string(kind) + " over " + std::to_string(n) + " bars, array " + std::to_string(a));
      }
    }
  });
}

}  // namespace
}  // namespace fw::inds::test

namespace fw::inds::test {
namespace {

// The vector form of y(i) = a·x(i) + b·y(i − 1) against the one-step loop: every length around
// the vector sizes, plain and streamed stores, an output off the store boundary.
TEST(ColumnPasses, LinearRecurrenceFollowsTheOneStepForm) {
  WithEachVectorWidth([] {
    struct Coefficients {
      double a, b, prev;
    };
    const Coefficients kCases[] = {{2.0 / 15, 13.0 / 15, 1.25}, {1.0 / 13, 12.0 / 13, 0.0}, {0.5, -0.25, -3}};
    std::vector<double> x(1100);
    uint32_t s = 99;
    for (double& v : x) {
      s = s * 1664525u + 1013904223u;
      v = 1 + double(s >> 8) / double(1u << 24);
    }
    for (const Coefficients& c : kCases) {
      for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 1000, 1099}) {
        for (bool stream : {false, true}) {
          for (int offset : {0, 1}) {
            std::vector<double> want(static_cast<size_t>(n), 0.0);
            double y = c.prev;
            for (int i = 0; i < n; ++i) want[size_t(i)] = y = c.a * x[size_t(i)] + c.b * y;
            std::vector<double> out(size_t(n) + 2, 7.0);
            const double last = cols::LinearRecurrence(x.data(), n, c.a, c.b, c.prev, out.data() + offset, stream);
            const std::string what = "a " + std::to_string(c.a) + " n " + std::to_string(n) +
                                     (stream ? " streamed" : "") + " offset " + std::to_string(offset);
            EXPECT_EQ(out[size_t(offset) + size_t(n)], 7.0) << what << ": written past the end";
            if (offset) {
              EXPECT_EQ(out[0], 7.0) << what << ": written before the start";
            }
            for (int i = 0; i < n; ++i)
              EXPECT_TRUE(CloseEnough(out[size_t(offset + i)], want[size_t(i)], 1e-3)) << what << " [" << i << "]";
            EXPECT_EQ(last, n ? out[size_t(offset + n - 1)] : c.prev) << what;
          }
        }
      }
    }
  });
}

}  // namespace
}  // namespace fw::inds::test
