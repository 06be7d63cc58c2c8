// The window sums by tiles of positions: each tile keeps one running sum per position in vector
// registers and adds the window's terms one by one, oldest first, so every position receives
// exactly the additions of a plain scalar sum (lanes never mix). An AVX2 build of the same code
// is chosen at run time where the processor has it.
#include "inds/kernels/WindowSums.h"

#include <cmath>

#include "inds/kernels/Vectors.h"

namespace fw::inds::avg {

namespace {

using vec::Load;
using vec::Store;
using vec::V2;

// |v| with +0.0 for a zero, as fabs gives it.
template <class V>
[[gnu::always_inline]] inline V Abs(const V& v) {
  return (v < 0 ? -v : v) + 0.0;
}

constexpr int kAccumulators = 8;

// out[i] = term(i, 0) + term(i, 1) + ... + term(i, p − 1) for i in [from, to), where
// vterm(i, j) gives the terms of positions i .. i + lanes − 1 and term(i, j) one term.
template <class V, class VTerm, class Term>
[[gnu::always_inline]] inline void TiledSums(int32_t p, int32_t from, int32_t to, double* out, VTerm vterm, Term term) {
  constexpr int32_t lanes = int32_t(sizeof(V) / sizeof(double));
  constexpr int32_t tile = lanes * kAccumulators;
  int32_t i = from;
  for (; i + tile <= to; i += tile) {
    V acc[kAccumulators];
    for (int k = 0; k < kAccumulators; ++k) acc[k] = vterm(i + k * lanes, 0);
    for (int32_t j = 1; j < p; ++j)
      for (int k = 0; k < kAccumulators; ++k) acc[k] += vterm(i + k * lanes, j);
    for (int k = 0; k < kAccumulators; ++k) Store(out + i + k * lanes, acc[k]);
  }
  for (; i < to; ++i) {
    double s = term(i, 0);
    for (int32_t j = 1; j < p; ++j) s += term(i, j);
    out[i] = s;
  }
}

template <class V>
[[gnu::always_inline]] inline void PlainSums(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
  const double* base = x - p + 1;  // term j of position i is base[i + j]
  TiledSums<V>(
      p, from, to, out, [base](int32_t i, int32_t j) __attribute__((always_inline)) { return Load<V>(base + i + j); },
      [base](int32_t i, int32_t j) __attribute__((always_inline)) { return base[i + j]; });
}

template <class V>
[[gnu::always_inline]] inline void Weighted(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
  const double* base = x - p + 1;
  TiledSums<V>(
      p, from, to, out,
      [base](int32_t i, int32_t j) __attribute__((always_inline)) { return double(j + 1) * Load<V>(base + i + j); },
      [base](int32_t i, int32_t j) __attribute__((always_inline)) { return double(j + 1) * base[i + j]; });
}

template <class V>
[[gnu::always_inline]] inline void Deviations(const double* x, const double* centre, int32_t p, int32_t from,
                                              int32_t to, double* out) {
  const double* base = x + from - p + 1;  // positions counted from `from`, like centre and out
  TiledSums<V>(
      p, 0, to - from, out, [ base, centre ](int32_t i, int32_t j) __attribute__((always_inline)) {
        return Abs(Load<V>(base + i + j) - Load<V>(centre + i));
      },
      [ base, centre ](int32_t i, int32_t j)
          __attribute__((always_inline)) { return std::fabs(base[i + j] - centre[i]); });
}

#ifdef FW_HAVE_AVX2_PATH
using vec::V4;

__attribute__((target("avx2"))) void PlainSumsAvx2(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
  PlainSums<V4>(x, p, from, to, out);
}
__attribute__((target("avx2"))) void WeightedAvx2(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
  Weighted<V4>(x, p, from, to, out);
}
__attribute__((target("avx2"))) void DeviationsAvx2(const double* x, const double* centre, int32_t p, int32_t from,
                                                    int32_t to, double* out) {
  Deviations<V4>(x, centre, p, from, to, out);
}

#endif

}  // namespace

void WindowSums(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
#ifdef FW_HAVE_AVX2_PATH
  if (vec::UseAvx2()) return PlainSumsAvx2(x, p, from, to, out);
#endif
  PlainSums<V2>(x, p, from, to, out);
}

void WeightedSums(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
#ifdef FW_HAVE_AVX2_PATH
  if (vec::UseAvx2()) return WeightedAvx2(x, p, from, to, out);
#endif
  Weighted<V2>(x, p, from, to, out);
}

void DeviationSums(const double* x, const double* centre, int32_t p, int32_t from, int32_t to, double* out) {
#ifdef FW_HAVE_AVX2_PATH
  if (vec::UseAvx2()) return DeviationsAvx2(x, centre, p, from, to, out);
#endif
  Deviations<V2>(x, centre, p, from, to, out);
}

}  // namespace fw::inds::avg
