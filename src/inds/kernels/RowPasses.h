// Passes over whole bars (for a chart that keeps no price columns): the bars are 40 bytes apart,
// so they are fetched ahead of use, and the final array goes out past the cache.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Bar.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds::rows {

// out[i] = price(b[i]) * 100 / price(b[i − p]) for i in [from, to), from ≥ p ≥ 1; 0 where that is
// not finite. The bits of the plain scalar expression.
template <class Price>
void PercentOfEarlier(const core::Bar* b, Price price, int32_t p, int32_t from, int32_t to, double* out) {
  auto one = [&](int32_t i) __attribute__((always_inline)) {
    const double m = price(b[i]) * 100 / price(b[i - p]);
    return std::isfinite(m) ? m : 0.0;
  };
  int32_t i = from;
#if defined(__SSE2__)
  // Two positions per division instruction: the divisions, not the bars, set the pace here.
  if (i < to && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0) {
    out[i] = one(i);
    ++i;
  }
  if ((reinterpret_cast<uintptr_t>(out + i) & 15) == 0) {
    const __m128d hundred = _mm_set1_pd(100);
    const __m128d zero = _mm_setzero_pd();
    for (; i + 2 <= to; i += 2) {
      FetchAhead(b, i, to);
      const __m128d now = _mm_set_pd(price(b[i + 1]), price(b[i]));
      const __m128d then = _mm_set_pd(price(b[i + 1 - p]), price(b[i - p]));
      const __m128d m = _mm_div_pd(_mm_mul_pd(now, hundred), then);
      const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(m, m), zero);  // false for ±inf and NaN
      _mm_stream_pd(out + i, _mm_and_pd(m, finite));
    }
    _mm_sfence();
  }
#endif
  for (; i < to; ++i) out[i] = one(i);
}

}  // namespace fw::inds::rows
