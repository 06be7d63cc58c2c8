// The moving averages and the window sums under them.
#include "inds/Averages.h"

#include <algorithm>
#include <cmath>

namespace fw::inds::avg {

namespace {
// Turns a series x into moving averages in out, leaving positions before the start untouched. The
// simple and linear weighted forms work out window sums for up to this many positions at a time
// and then divide them; the exponential and smoothed forms carry a value from one position to the
// next, so they must run in order.
constexpr int32_t kBlock = 256;
}  // namespace

void Simple(const double* x, int32_t n, int32_t p, int32_t from, double* out) {
  const double dp = p;
  for (int32_t b = std::max(from, p - 1); b < n; b += kBlock) {
    const int32_t e = std::min(n, b + kBlock);
    WindowSums(x, p, b, e, out);
    for (int32_t i = b; i < e; ++i) out[i] /= dp;
  }
}

void Exponential(const double* x, int32_t n, int32_t p, int32_t from, double* out) {
  if (n <= 0) return;
  const double k = 2.0 / (p + 1);
  const double k1 = 1 - k;
  int32_t i = std::max(from, 0);
  if (i == 0) {
    out[0] = x[0];
    i = 1;
  }
  double prev = out[i - 1];
  for (; i < n; ++i) {
    prev = x[i] * k + prev * k1;
    out[i] = prev;
  }
}

double Smoothed(const double* x, int32_t n, int32_t p, int32_t first, double* out, double* sumBeforeLast) {
  if (first >= n) return 0;
  const double dp = p;
  double s = 0;
  for (int32_t j = first - p + 1; j <= first; ++j) s += x[j];
  out[first] = s / dp;
  if (first + 1 < n) s = SmoothedContinue(x, n, p, first + 1, s, out, sumBeforeLast);
  return s;
}

double SmoothedContinue(const double* x, int32_t n, int32_t p, int32_t from, double sum, double* out,
                        double* sumBeforeLast) {
  const double dp = p;
  const double keep = double(p - 1) / dp;  // S − S/p = S·(p − 1)/p
  // With p = 4, a sum of 40 and a new term of 14, the sum becomes 40 · 0.75 + 14 = 44 and the
  // average 11. The last position is left to the code below so that the sum before it can be
  // saved.
  for (int32_t i = from; i < n - 1; ++i) {
    sum = sum * keep + x[i];
    out[i] = sum / dp;
  }
  if (from <= n - 1) {
    if (sumBeforeLast) *sumBeforeLast = sum;
    sum = sum * keep + x[n - 1];
    out[n - 1] = sum / dp;
  }
  return sum;
}

void LinearWeighted(const double* x, int32_t n, int32_t p, int32_t from, double* out) {
  // Widened before multiplying, since p · (p + 1) exceeds 32 bits from p = 46341 on.
  const int64_t weightSum = int64_t(p) * (p + 1) / 2;  // exact: one of p, p + 1 is even
  const double weights = double(weightSum);
  for (int32_t b = std::max(from, p - 1); b < n; b += kBlock) {
    const int32_t e = std::min(n, b + kBlock);
    WeightedSums(x, p, b, e, out);
    for (int32_t i = b; i < e; ++i) out[i] /= weights;
  }
}

}  // namespace fw::inds::avg
