// Small helpers shared by the indicator calculations.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "inds/AppliedPrice.h"
#include "core/Bar.h"

namespace fw::inds {

inline void ZeroRange(double* a, int32_t from, int32_t to) {
  if (from < to) std::fill(a + from, a + to, 0.0);
}

// a / da and b / db with one instruction.
inline void DividePair(double a, double b, double da, double db, double& qa, double& qb) {
#if defined(__SSE2__)
  const __m128d q = _mm_div_pd(_mm_set_pd(b, a), _mm_set_pd(db, da));
  qa = _mm_cvtsd_f64(q);
  qb = _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
#else
  qa = a / da;
  qb = b / db;
#endif
}

// out[i] := applied price of bar i for i in [0, n).
inline void FillPrices(const core::Bar* bars, int32_t n, int32_t applied, double* out) {
  int32_t i = 0;
  if (applied == kPriceTypical) {
    // The one price with a true division (the others halve or quarter): two per instruction.
    for (; i + 2 <= n; i += 2) {
      const core::Bar& a = bars[i];
      const core::Bar& b = bars[i + 1];
      DividePair(a.high + a.low + a.close, b.high + b.low + b.close, 3, 3, out[i], out[i + 1]);
    }
  }
  WithAppliedPrice(applied, [&](auto price) {
    for (; i < n; ++i) out[i] = price(bars[i]);
  });
}

// Choices without a branch, for conditions that follow the prices: the compiler turns a plain
// `?:` on doubles into a branch, which such data mispredicts about every other bar.
// a > b ? x : y
inline double IfGreater(double a, double b, double x, double y) {
#if defined(__SSE2__)
  const __m128d m = _mm_cmpgt_sd(_mm_set_sd(a), _mm_set_sd(b));
  return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(m, _mm_set_sd(x)), _mm_andnot_pd(m, _mm_set_sd(y))));
#else
  return a > b ? x : y;
#endif
}

// c != 0 ? x : 0.0
inline double IfNonZero(double c, double x) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_and_pd(_mm_cmpneq_sd(_mm_set_sd(c), _mm_setzero_pd()), _mm_set_sd(x)));
#else
  return c != 0 ? x : 0.0;
#endif
}

// max and min as single instructions; they differ from std::max and std::min only in the sign
// of a zero result.
inline double MaxOf(double a, double b) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b)));
#else
  return a < b ? b : a;
#endif
}

inline double MinOf(double a, double b) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(a), _mm_set_sd(b)));
#else
  return b < a ? b : a;
#endif
}

// A period out of 1..1000 read from a profile becomes 14.
inline void FixPeriod(int32_t& p) {
  if (p <= 0 || p > 1000) p = 14;
}

}  // namespace fw::inds
