#include "market/NormalizePrice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace fw::market {
namespace {

// The definition itself: print with "%.<d>lf", parse back.
double ThroughText(double value, int digits) {
  int d = digits < 0 ? 0 : digits > 4 ? 4 : digits;
  char format[16];
  std::snprintf(format, sizeof format, "%%.%dlf", d);
  char text[400];
  std::snprintf(text, sizeof text, format, value);
  return std::strtod(text, nullptr);
}

bool SameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

TEST(NormalizePrice, KnownValues) {
  struct Case {
    double value;
    int digits;
    double expected;
  } cases[] = {
      {1.234567, 5, 1.2346},  // five digits round to four
      {1.234567, 4, 1.2346},
      {1.23455, 4, 1.2346},  // 1.23455 is stored just above the half
      {1.03125, 4, 1.0312},  // an exact half goes to the even neighbour
      {1.03135, 4, 1.0313},  // stored just below the half
      {2.5, 0, 2.0},
      {3.5, 0, 4.0},
      {0.125, 2, 0.12},
      {109.5049999, 2, 109.5},
      {110.0, 2, 110.0},
      {1.99999, 3, 2.0},
      {1.2, 9, 1.2},    // digits above 4 clamp to 4
      {1.26, -3, 1.0},  // negative digits clamp to 0
      {0.00004, 4, 0.0},
      {0.00005, 4, 0.0001},  // 0.00005 is stored just above the half
      {-1.234567, 4, -1.2346},
      {double(1.2345f), 4, 1.2345},   // a float tick price: 1.2345000505447388
      {double(1.23455f), 4, 1.2345},  // as a float it lies below the half
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(NormalizePrice(c.value, c.digits), c.expected) << c.value << " digits " << c.digits;
    EXPECT_TRUE(SameDouble(NormalizePrice(c.value, c.digits), ThroughText(c.value, c.digits)))
        << c.value << " digits " << c.digits;
  }
}

TEST(NormalizePrice, SpecialValuesFollowTheText) {
  double values[] = {0.0,    -0.0,     -0.00001,  1e15, 4.5e15, 9.1e15,         1e300,
                     -1e300, INFINITY, -INFINITY, NAN,  5e-324, 0.24999 / 10000};
  for (double v : values)
    for (int d = 0; d <= 4; ++d)
      EXPECT_TRUE(SameDouble(NormalizePrice(v, d), ThroughText(v, d))) << v << " digits " << d;
}

// The arithmetic must agree with the text bit for bit, above all next to the halves.
TEST(NormalizePrice, AgreesWithTheTextEverywhere) {
  std::mt19937_64 rng(20261213);
  std::uniform_real_distribution<double> price(0.0, 200000.0);
  std::uniform_int_distribution<int> exponent(-8, 12);
  int mismatches = 0;
  for (int i = 0; i < 200000 && mismatches < 5; ++i) {
    int d = int(rng() % 5);
    double v;
    switch (i % 4) {
      case 0: v = price(rng); break;
      case 1: v = price(rng) * std::pow(10.0, exponent(rng) - 4); break;
      default: {
        // A few units in the last place around k + 1/2 at the rounding position.
        double scale = std::pow(10.0, d);
        double half = (double(rng() % 20000000) + 0.5) / scale;
        long steps = long(rng() % 9) - 4;
        v = half;
        for (long s = 0; s < std::labs(steps); ++s) v = std::nextafter(v, steps < 0 ? 0.0 : INFINITY);
      }
    }
    if (rng() % 8 == 0) v = -v;
    if (!SameDouble(NormalizePrice(v, d), ThroughText(v, d))) {
      ++mismatches;
      ADD_FAILURE() << std::hexfloat << v << " digits " << d << ": " << NormalizePrice(v, d) << " vs "
                    << ThroughText(v, d);
    }
  }
}

}  // namespace
}  // namespace fw::market
