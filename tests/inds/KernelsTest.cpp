// The vector passes against plain loops of their contracts: every length around the vector
// widths (the leftover positions take another path), outputs on and off the store boundaries,
// and prices with ties and zeros, at each vector width. Bits must agree, and nothing outside the
// asked range may be written.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Fixture.h"
#include "inds/kernels/Columns.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds::test {
namespace {

constexpr double kUntouched = -7.25;
constexpr int kLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17};

// Prices on a coarse grid, so that equal neighbours, equal moves and zero ranges come up often.
std::vector<double> Grid(int n, uint32_t seed) {
  std::vector<double> v;
  uint32_t s = seed;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    v.push_back(1 + double((s >> 20) % 4) / 4);
  }
  return v;
}

// An output array on a 32-byte boundary plus `offset` doubles, with guards on both sides.
class Out {
 public:
  Out(int n, int offset) : offset_(offset), n_(n), store_(size_t(n) + 16, kUntouched) {
    while ((reinterpret_cast<uintptr_t>(store_.data() + start_) & 31) != 0) ++start_;
  }
  double* data() { return store_.data() + start_ + offset_; }
  double operator[](int i) const { return store_[size_t(std::ptrdiff_t(start_) + offset_ + i)]; }
  // Whether the positions outside [from, n) still hold the guard value.
  bool GuardsIntact(int from = 0) const {
    for (int i = -offset_; i < from; ++i)
      if ((*this)[i] != kUntouched) return false;
    for (int i = n_; i < n_ + 4; ++i)
      if ((*this)[i] != kUntouched) return false;
    return true;
  }

 private:
  int start_ = 0;
  int offset_;
  int n_;
  std::vector<double> store_;
};

std::string Where(int n, int offset) { return "n " + std::to_string(n) + " offset " + std::to_string(offset); }

TEST(Kernels, DeviationQuotientsFollowTheirPlainLoop) {
  const std::vector<double> x = Grid(40, 3);
  const std::vector<double> mean = Grid(40, 4);
  std::vector<double> dev = Grid(40, 5);
  for (size_t k = 0; k < dev.size(); k += 3) dev[k] = 0;  // no value there
  const double scale = 0.015 / 14;
  for (int n : kLengths) {
    // Both outputs on the boundary, both off it, and one of each (no streamed pairs then).
    for (auto [valueOffset, scaledOffset] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
      const std::string what = Where(n, valueOffset) + " / " + std::to_string(scaledOffset);
      Out value(n, valueOffset);
      Out scaled(n, scaledOffset);
      double lo = 1000.0;
      double hi = -1000.0;
      cols::DeviationQuotients(x.data(), mean.data(), dev.data(), scale, n, value.data(), scaled.data(), lo, hi);
      double wantLo = 1000.0;
      double wantHi = -1000.0;
      for (int k = 0; k < n; ++k) {
        const double d = dev[size_t(k)] * scale;
        const double v = d != 0 ? (x[size_t(k)] - mean[size_t(k)]) / d : 0.0;
        wantLo = std::min(wantLo, v);
        wantHi = std::max(wantHi, v);
        EXPECT_TRUE(SameBits(value[k], v)) << what << " [" << k << "] " << value[k] << " vs " << v;
        EXPECT_TRUE(SameBits(scaled[k], d)) << what << " [" << k << "]";
      }
      EXPECT_EQ(lo, wantLo) << what;
      EXPECT_EQ(hi, wantHi) << what;
      EXPECT_TRUE(value.GuardsIntact()) << what;
      EXPECT_TRUE(scaled.GuardsIntact()) << what;
    }
  }
}

// Every position from `from` to `to` once, in order (the callers carry state from one to the
// next), each of the arrays getting its own value, whether the arrays stand alike against the
// store boundary or not.
TEST(Kernels, StreamPositionsVisitsEachPositionOnceInOrder) {
  for (int from : {0, 1, 2}) {
    for (int count : kLengths) {
      const int to = from + count;
      for (auto [firstOffset, secondOffset] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 1}, std::pair{1, 0}}) {
        const std::string what = "from " + std::to_string(from) + " to " + std::to_string(to) + " offsets " +
                                 std::to_string(firstOffset) + std::to_string(secondOffset);
        Out first(to, firstOffset);
        Out second(to, secondOffset);
        std::vector<int32_t> visited;
        StreamPositions<2>({first.data(), second.data()}, from, to, nullptr, [&](int32_t i, double* v) {
          visited.push_back(i);
          v[0] = 0.5 + i;
          v[1] = -3.0 * i;
        });
        ASSERT_EQ(int(visited.size()), count) << what;
        for (int k = 0; k < count; ++k) {
          EXPECT_EQ(visited[size_t(k)], from + k) << what;
          EXPECT_EQ(first[from + k], 0.5 + (from + k)) << what;
          EXPECT_EQ(second[from + k], -3.0 * (from + k)) << what;
        }
        EXPECT_TRUE(first.GuardsIntact(from)) << what;
        EXPECT_TRUE(second.GuardsIntact(from)) << what;
      }
    }
  }
}

double Greater(double a, double b) { return a > b ? a : b; }

TEST(Kernels, DirectionalMovesAndIndexFollowTheirPlainLoops) {
  WithEachVectorWidth([] {
    const std::vector<double> high = Grid(41, 11);
    std::vector<double> low = Grid(41, 12);
    for (size_t i = 0; i < low.size(); ++i) low[i] = std::min(low[i], high[i]);
    low[5] = high[5];  // no range, and no gap to the price before
    const std::vector<double> price = Grid(40, 13);
    for (int n : kLengths) {
      for (int offset : {0, 1}) {
        const std::string what = Where(n, offset);
        Out plus(n, offset);
        Out minus(n, offset);
        cols::DirectionalMoves(high.data(), low.data(), price.data(), n, plus.data(), minus.data());
        Out dx(n, offset);
        cols::DirectionalIndex(plus.data(), minus.data(), n, dx.data());
        for (int m = 0; m < n; ++m) {
          const size_t a = size_t(m);
          const double h = high[a + 1];
          const double l = low[a + 1];
          const double rise = Greater(h - high[a], 0);
          const double fall = Greater(low[a] - l, 0);
          const double up = rise > fall ? rise : 0;
          const double down = fall > rise ? fall : 0;
          const double tr = Greater(Greater(std::fabs(h - l), std::fabs(h - price[a])), std::fabs(l - price[a]));
          const double wantPlus = tr != 0 && up != 0 ? 100 * up / tr : 0.0;
          const double wantMinus = tr != 0 && down != 0 ? 100 * down / tr : 0.0;
          EXPECT_TRUE(SameBits(plus[m], wantPlus)) << what << " [" << m << "] " << plus[m] << " vs " << wantPlus;
          EXPECT_TRUE(SameBits(minus[m], wantMinus)) << what << " [" << m << "] " << minus[m] << " vs " << wantMinus;
          const double sum = std::fabs(wantPlus + wantMinus);
          const double wantDx = sum != 0 ? 100 * std::fabs(wantPlus - wantMinus) / sum : 0.0;
          EXPECT_TRUE(SameBits(dx[m], wantDx)) << what << " [" << m << "]";
        }
        EXPECT_TRUE(plus.GuardsIntact() && minus.GuardsIntact() && dx.GuardsIntact()) << what;
      }
    }
  });
}

// The five patterns before a mark, written out one by one.
bool IsMark(const std::vector<double>& v, int i, bool highs) {
  const double c = v[size_t(i)];
  auto m = [&](int k) { return v[size_t(i - k)]; };
  auto beyond = [&](double x) { return highs ? c > x : c < x; };
  auto atOrBeyond = [&](double x) { return highs ? c >= x : c <= x; };
  if (!beyond(v[size_t(i) + 1]) || !beyond(v[size_t(i) + 2])) return false;
  if (beyond(m(2)) && beyond(m(1))) return true;
  if (beyond(m(3)) && beyond(m(2)) && c == m(1)) return true;
  if (beyond(m(4)) && beyond(m(3)) && c == m(2) && atOrBeyond(m(1))) return true;
  if (beyond(m(5)) && beyond(m(4)) && c == m(3) && atOrBeyond(m(2)) && atOrBeyond(m(1))) return true;
  return beyond(m(6)) && beyond(m(5)) && c == m(4) && atOrBeyond(m(3)) && c == m(2) && atOrBeyond(m(1));
}

TEST(Kernels, FractalMarksFollowThePatterns) {
  WithEachVectorWidth([] {
    int marks = 0;
    for (uint32_t seed : {21u, 22u, 23u}) {
      const std::vector<double> v = Grid(40, seed);
      for (int from : {6, 7}) {
        for (int count : kLengths) {
          const int to = from + count;
          for (bool highs : {true, false}) {
            const std::string what = "seed " + std::to_string(seed) + " from " + std::to_string(from) + " to " +
                                     std::to_string(to) + (highs ? " highs" : " lows");
            Out out(to, 0);
            cols::FractalMarks(v.data(), from, to, highs, out.data());
            for (int i = from; i < to; ++i) {
              const double want = IsMark(v, i, highs) ? v[size_t(i)] : 0.0;
              marks += want != 0;
              EXPECT_EQ(out[i], want) << what << " [" << i << "]";
            }
            EXPECT_TRUE(out.GuardsIntact(from)) << what;
          }
        }
      }
    }
    EXPECT_GT(marks, 0);  // the grid has marks at all
  });
}

// Momentum's quotient over a column, for prices that give no finite value too.
TEST(Kernels, PercentOfEarlierFollowsItsPlainLoop) {
  WithEachVectorWidth([] {
    std::vector<double> x = Grid(40, 31);
    x[3] = 0;
    x[6] = std::numeric_limits<double>::infinity();
    x[9] = std::numeric_limits<double>::quiet_NaN();
    x[10] = -0.0;
    for (int p : {1, 3}) {
      for (int count : kLengths) {
        for (int offset : {0, 1}) {
          const int from = p + offset;
          const int to = from + count;
          const std::string what = "p " + std::to_string(p) + " " + Where(count, offset);
          Out out(to, 0);
          cols::PercentOfEarlier(x.data(), p, from, to, out.data());
          for (int i = from; i < to; ++i) {
            const double m = x[size_t(i)] * 100 / x[size_t(i - p)];
            const double want = std::isfinite(m) ? m : 0.0;
            EXPECT_TRUE(SameBits(out[i], want)) << what << " [" << i << "] " << out[i] << " vs " << want;
          }
          EXPECT_TRUE(out.GuardsIntact(from)) << what;
        }
      }
    }
  });
}

}  // namespace
}  // namespace fw::inds::test
