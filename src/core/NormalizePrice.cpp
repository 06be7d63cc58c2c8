#include "core/NormalizePrice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fw::core {
namespace {

constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

// The slow path through text, for values the exact arithmetic below does not cover.
double ByText(double value, int d) {
  char format[16];
  std::snprintf(format, sizeof format, "%%.%dlf", d);
  char text[400];  // the largest double has 309 integer digits
  std::snprintf(text, sizeof text, format, value);
  return std::strtod(text, nullptr);
}

}  // namespace

double NormalizePrice(double value, int digits) {
  int d = std::clamp(digits, 0, 4);
  double scale = kScale[d];
  double a = std::fabs(value);
  double p = a * scale;
  // Beyond 2^52 the product has no fraction bits left to decide on; NaN fails the test too.
  if (!(p < 4503599627370496.0)) return ByText(value, d);

  // Formatting rounds the exact product a * scale = p + e (|e| at most half a unit in the last
  // place of p) to the nearest integer, ties to even. Only when p lies that close to a half does
  // e decide, and then the fma gives it exactly.
  double n;
  if (p < 0.25) {
    n = 0.0;
  } else {
    int64_t whole = int64_t(p);            // floor: p is not negative
    double g = (p - double(whole)) - 0.5;  // exact: both steps stay within p's last place
    double bound = p * 0x1p-52;
    bool up;
    if (g > bound) up = true;
    else if (g < -bound) up = false;
    else {
      double e = std::fma(a, scale, -p);
      up = g > -e || (g == -e && (whole & 1) != 0);
    }
    n = double(whole + (up ? 1 : 0));
  }
  // Parsing "n / 10^d" yields the correctly rounded quotient, which is what IEEE division gives.
  double r = n / scale;
  return std::signbit(value) ? -r : r;
}

}  // namespace fw::core
