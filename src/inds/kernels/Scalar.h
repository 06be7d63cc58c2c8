// Scalar steps as single instructions where the compiler would pick slower ones: two divisions in
// one, and choices without a branch for conditions that follow the prices (the compiler turns a
// plain `?:` on doubles into a branch, which such data mispredicts about every other bar).
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fw::inds {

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

// a > b && c <= d ? x : y, both conditions in one mask.
inline double IfGreaterAndAtMost(double a, double b, double c, double d, double x, double y) {
#if defined(__SSE2__)
  const __m128d m = _mm_and_pd(_mm_cmpgt_sd(_mm_set_sd(a), _mm_set_sd(b)), _mm_cmple_sd(_mm_set_sd(c), _mm_set_sd(d)));
  return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(m, _mm_set_sd(x)), _mm_andnot_pd(m, _mm_set_sd(y))));
#else
  return a > b && c <= d ? x : y;
#endif
}

}  // namespace fw::inds
