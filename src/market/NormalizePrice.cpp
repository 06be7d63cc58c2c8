#include "market/NormalizePrice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fw::market {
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

  // Formatting rounds the exact product a * scale, which is p + e with e from the fma; the
  // integer nearest to it (ties to even) is what the text would carry.
  double n;
  if (p < 0.25) {
    n = 0.0;
  } else {
    double e = std::fma(a, scale, -p);
    double whole = std::floor(p);
    if (whole == p) {
      n = p;  // |e| is far below one half here
    } else {
      double g = (p - whole) - 0.5;  // exact: p and whole share p's unit in the last place
      if (g > -e) n = whole + 1.0;
      else if (g < -e) n = whole;
      else n = std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
    }
  }
  // Parsing "n / 10^d" yields the correctly rounded quotient, which is what IEEE division gives.
  double r = n / scale;
  return std::signbit(value) ? -r : r;
}

}  // namespace fw::market
