// Writing value arrays in one pass over the bars. The arrays of a long history are far larger
// than the caches and are written once, front to back, so the values go out two at a time with
// stores that bypass the cache (no read of the old contents first); the bars are asked for a
// little ahead of their use.
#pragma once

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Bar.h"

namespace fw::inds {

// How far ahead of the bar in use the next bars are fetched.
inline constexpr int32_t kPrefetchAhead = 512;

// Asks for the bar kPrefetchAhead after i (at most the last one before `to`); nothing without bars.
[[gnu::always_inline]] inline void FetchAhead(const core::Bar* bars, int32_t i, int32_t to) {
  if (bars) __builtin_prefetch(bars + std::min(i + kPrefetchAhead, to - 1));
}

// For i = from, from + 1, ..., to − 1 in this order: fn(i, v) sets v[0 .. N − 1], the values of
// position i of the N arrays. When `bars` is given, bars up to `to` are fetched ahead of i. The
// stores are complete when this returns.
template <int N, class Fn>
[[gnu::always_inline]] inline void StreamPositions(double* const (&out)[N], int32_t from, int32_t to,
                                                   const core::Bar* bars, Fn&& fn) {
  int32_t i = from;
  if (i >= to) return;
  double v[N];
#if defined(__SSE2__)
  // The arrays must stand alike against 16-byte boundaries; they do (each starts on one), but
  // anything else only loses the bypass.
  const auto misalign = [](const double* p) { return reinterpret_cast<uintptr_t>(p) & 15; };
  bool alike = true;
  for (int k = 0; k < N; ++k) alike = alike && misalign(out[k] + from) == misalign(out[0] + from);
  if (alike && misalign(out[0] + from) % sizeof(double) == 0) {
    if (misalign(out[0] + i) != 0) {
      fn(i, v);
      for (int k = 0; k < N; ++k) out[k][i] = v[k];
      ++i;
    }
    double w[N];
    for (; i + 2 <= to; i += 2) {
      FetchAhead(bars, i, to);
      fn(i, v);
      fn(i + 1, w);
      for (int k = 0; k < N; ++k) _mm_stream_pd(out[k] + i, _mm_set_pd(w[k], v[k]));
    }
    _mm_sfence();
  }
#endif
  for (; i < to; ++i) {
    FetchAhead(bars, i, to);
    fn(i, v);
    for (int k = 0; k < N; ++k) out[k][i] = v[k];
  }
}

}  // namespace fw::inds
