// The window sums add each position's terms in plain oldest-first order: the vector tiles give
// the same bits as a scalar loop, for every window width and every tile remainder.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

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
  const int n = 301;
  auto x = Noise(n);
  std::vector<double> c = Noise(n + 5);
  for (int p : {1, 2, 3, 5, 13, 34, 100}) {
    for (int from : {p - 1, p + 6}) {
      std::vector<double> sums(n, -1.0), weighted(n, -1.0), dev(n, -1.0);
      avg::WindowSums(x.data(), p, from, n, sums.data());
      avg::WeightedSums(x.data(), p, from, n, weighted.data());
      avg::DeviationSums(x.data(), c.data(), p, from, n, dev.data());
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
        ASSERT_EQ(dev[size_t(i)], d) << "p " << p << " i " << i;
      }
    }
  }
}

}  // namespace
}  // namespace fw::inds
