// Window sums by blocks: the inner loops run over independent positions, which the compiler
// turns into vector additions without reordering any single sum.
#include "inds/Averages.h"

#include <algorithm>
#include <cmath>

namespace fw::inds::avg {

namespace {
constexpr int32_t kBlock = 256;
}

void WindowSums(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
  for (int32_t b = from; b < to; b += kBlock) {
    const int32_t m = std::min(to - b, kBlock);
    double* __restrict acc = out + b;
    const double* __restrict src = x + b - p + 1;
    for (int32_t t = 0; t < m; ++t) acc[t] = src[t];
    for (int32_t j = 1; j < p; ++j) {
      const double* __restrict s = src + j;
      for (int32_t t = 0; t < m; ++t) acc[t] += s[t];
    }
  }
}

void WeightedSums(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
  for (int32_t b = from; b < to; b += kBlock) {
    const int32_t m = std::min(to - b, kBlock);
    double* __restrict acc = out + b;
    const double* __restrict src = x + b - p + 1;
    for (int32_t t = 0; t < m; ++t) acc[t] = 1.0 * src[t];
    for (int32_t j = 1; j < p; ++j) {
      const double* __restrict s = src + j;
      const double w = j + 1;
      for (int32_t t = 0; t < m; ++t) acc[t] += w * s[t];
    }
  }
}

void DeviationSums(const double* x, const double* centre, int32_t p, int32_t from, int32_t to, double* out) {
  for (int32_t b = from; b < to; b += kBlock) {
    const int32_t m = std::min(to - b, kBlock);
    double* __restrict acc = out + b;
    const double* __restrict c = centre + b;
    const double* __restrict src = x + b - p + 1;
    for (int32_t t = 0; t < m; ++t) acc[t] = std::fabs(src[t] - c[t]);
    for (int32_t j = 1; j < p; ++j) {
      const double* __restrict s = src + j;
      for (int32_t t = 0; t < m; ++t) acc[t] += std::fabs(s[t] - c[t]);
    }
  }
}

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
  for (int32_t i = first + 1; i < n - 1; ++i) {
    s = s - out[i - 1] + x[i];
    out[i] = s / dp;
  }
  if (first <= n - 2) {
    if (sumBeforeLast) *sumBeforeLast = s;
    s = s - out[n - 2] + x[n - 1];
    out[n - 1] = s / dp;
  }
  return s;
}

double SmoothedContinue(const double* x, int32_t n, int32_t p, int32_t from, double sum, double* out,
                        double* sumBeforeLast) {
  const double dp = p;
  double prev = out[from - 1];
  for (int32_t i = from; i < n; ++i) {
    if (i == n - 1 && sumBeforeLast) *sumBeforeLast = sum;
    sum = sum - prev + x[i];
    prev = sum / dp;
    out[i] = prev;
  }
  return sum;
}

void LinearWeighted(const double* x, int32_t n, int32_t p, int32_t from, double* out) {
  const double weights = double(int64_t(p) * (p + 1) / 2);
  for (int32_t b = std::max(from, p - 1); b < n; b += kBlock) {
    const int32_t e = std::min(n, b + kBlock);
    WeightedSums(x, p, b, e, out);
    for (int32_t i = b; i < e; ++i) out[i] /= weights;
  }
}

}  // namespace fw::inds::avg
