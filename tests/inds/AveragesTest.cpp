// The exact window sums add each position's terms in plain oldest-first order: the vector tiles
// give the same bits as a scalar loop, for every window width and every tile remainder. The
// sliding sums start and re-seed with those bits and stay close in between.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Fixture.h"
#include "inds/Averages.h"

namespace fw::inds {
namespace {

std::vector<double> Noise(int n) {
  std::vector<double> x;
  uint32_t s = 7;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    // Mixed magnitudes and signs, so that any reordering of a sum would show in its bits.
    x.push_back((double(s >> 8) / double(1u << 24) - 0.4) * std::pow(10.0, int(s % 7) - 3));
  }
  return x;
}

TEST(WindowSums, BitIdenticalToScalarOldestFirst) {
  test::WithEachVectorWidth([] {
    const int n = 301;
    auto x = Noise(n);
    std::vector<double> c = Noise(n + 5);
    for (int p : {1, 2, 3, 5, 13, 34, 100}) {
      for (int from : {p - 1, p + 6}) {
        std::vector<double> sums(n, -1.0), weighted(n, -1.0), dev(size_t(n - from), -1.0);
        avg::WindowSums(x.data(), p, from, n, sums.data());
        avg::WeightedSums(x.data(), p, from, n, weighted.data());
        // The deviations take their centres and give their sums counted from `from`.
        avg::DeviationSums(x.data(), c.data() + from, p, from, n, dev.data());
        for (int i = 0; i < n; ++i) {
          if (i < from) {
            EXPECT_EQ(sums[size_t(i)], -1.0);  // outside the range: untouched
            continue;
          }
          double s = 0, w = 0, d = 0;
          for (int j = i - p + 1; j <= i; ++j) {
            s += x[size_t(j)];
            w += double(j - (i - p + 1) + 1) * x[size_t(j)];
            d += std::fabs(x[size_t(j)] - c[size_t(i)]);
          }
          ASSERT_EQ(sums[size_t(i)], s) << "p " << p << " i " << i;
          ASSERT_EQ(weighted[size_t(i)], w) << "p " << p << " i " << i;
          ASSERT_EQ(dev[size_t(i - from)], d) << "p " << p << " i " << i;
        }
      }
    }
  });
}

// The sliding sums against exact oldest-first sums over terms whose size jumps by eight orders
// of magnitude: the same bits at the start and at every re-seed position, close elsewhere.
TEST(SlidingSums, FollowExactSumsAndReseed) {
  const int n = 3 * avg::kReseedEvery + 100;
  std::vector<double> x = Noise(n);
  for (int i = 0; i < n / 2; ++i) x[size_t(i)] = 1e6 + x[size_t(i)];
  auto term = [&x](int32_t j) { return x[size_t(j)]; };
  for (int p : {1, 7, 34}) {
    avg::SlidingSum<decltype(term)> sum(term, p);
    avg::SlidingWeightedSum<decltype(term)> weighted(term, p);
    double scale = 0;
    for (int i = p - 1; i < n; ++i) scale = std::max(scale, std::fabs(avg::ExactWeightedSum(term, p, i)));
    for (int i = p - 1; i < n; ++i) {
      const bool first = i == p - 1;
      const double s = first ? sum.Start(i) : sum.Next(i);
      const double w = first ? weighted.Start(i) : weighted.Next(i);
      const double es = avg::ExactSum(term, p, i);
      const double ew = avg::ExactWeightedSum(term, p, i);
      if (first || i % avg::kReseedEvery == 0) {
        ASSERT_EQ(s, es) << "p " << p << " i " << i;
        ASSERT_EQ(w, ew) << "p " << p << " i " << i;
      } else {
        // Against the largest sum of the series: right after the drop the window holds only
        // small terms, and what is left of the large ones is rounding.
        ASSERT_NEAR(s, es, 1e-9 * std::max(std::fabs(es), scale / p)) << "p " << p << " i " << i;
        ASSERT_NEAR(w, ew, 1e-9 * std::max(std::fabs(ew), scale)) << "p " << p << " i " << i;
      }
    }
  }
}

// Rounding left behind by large terms is dropped at the next re-seed: once the window has passed
// a fall of twelve orders of magnitude and a re-seed position, the sums are close to the exact
// ones against their own size. A sum that only ever slid would carry errors of the size of the
// large terms' last bits forever.
TEST(SlidingSums, ForgetRoundingOfLargeTermsAfterReseed) {
  const int drop = 1500;
  const int n = drop + 3 * 1024;
  std::vector<double> x = Noise(n);
  for (int i = 0; i < n; ++i) x[size_t(i)] = (i < drop ? 1e12 : 1.0) + std::fabs(x[size_t(i)]);
  auto term = [&x](int32_t j) { return x[size_t(j)]; };
  const int p = 21;
  avg::SlidingSum<decltype(term)> sum(term, p);
  avg::SlidingWeightedSum<decltype(term)> weighted(term, p);
  sum.Start(p - 1);
  weighted.Start(p - 1);
  const int settled = (drop / avg::kReseedEvery + 1) *
                      avg::kReseedEvery;  // first re-seed past the drop  // first re-seed past the drop
  ASSERT_LT(settled, n);
  for (int i = p; i < n; ++i) {
    const double s = sum.Next(i);
    const double w = weighted.Next(i);
    if (i < settled) continue;
    const double es = avg::ExactSum(term, p, i);
    const double ew = avg::ExactWeightedSum(term, p, i);
    ASSERT_NEAR(s, es, 1e-12 * es) << i;
    ASSERT_NEAR(w, ew, 1e-12 * ew) << i;
  }
}

}  // namespace
}  // namespace fw::inds
