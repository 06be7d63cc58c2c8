// The vector passes, written once over generic vectors and built for SSE2 and, chosen at run time
// where the processor has it, for AVX2. Final value arrays stream out past the cache (see
// StreamOut.h); the passes that work on a block in the cache store plainly.
#include "inds/kernels/Columns.h"

#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "inds/Averages.h"
#include "inds/kernels/Scalar.h"
#include "inds/kernels/Vectors.h"

namespace fw::inds::cols {

namespace {

using vec::Load;
using vec::V2;
using vec::V4;
// Leftover positions go through the same templates as full vectors, so a formula is written once
// and cannot differ between the two.
typedef double V1 __attribute__((vector_size(8)));  // one lane: the leftover positions
typedef int64_t L1 __attribute__((vector_size(8)));
typedef int64_t L2 __attribute__((vector_size(16)));
typedef int64_t L4 __attribute__((vector_size(32)));

// Ties each vector type to the integer vector of its comparison masks and to its number of lanes.
// V1 has no kCount because it handles single positions outside the vector loops.
template <class V>
struct Lanes;
template <>
struct Lanes<V1> {
  using Mask = L1;
};
template <>
struct Lanes<V2> {
  static constexpr int32_t kCount = 2;
  using Mask = L2;
};
template <>
struct Lanes<V4> {
  static constexpr int32_t kCount = 4;
  using Mask = L4;
};

// d in every lane; d − 0 is d for every d, −0.0 included.
template <class V>
[[gnu::always_inline]] inline V Splat(double d) {
  return d - V{};
}

// x where it is finite, else +0.0 (x − x is 0 only for finite x).
template <class V>
[[gnu::always_inline]] inline V FiniteOrZero(const V& x) {
  using Mask = typename Lanes<V>::Mask;
  // For infinity and NaN, x - x is NaN, the comparison fails and the zero mask clears all bits. A
  // finite x meets a mask of ones and keeps its bits.
  return V(Mask(x) & Mask((x - x) == 0));
}

// Whether p is off the boundary the stores of V need.
template <class V>
bool Misaligned(const double* p) {
  // The size is a power of two, so size - 1 masks the offset: an address 8 bytes past a 32-byte
  // boundary gives 8, which is misaligned for V4 and also for V2.
  return (reinterpret_cast<uintptr_t>(p) & (sizeof(V) - 1)) != 0;
}

// A store past the cache; p on a boundary of the vector's size.
[[gnu::always_inline]] inline void Stream(double* p, const V2& v) {
#if defined(__SSE2__)
  // This instruction faults on an address off the 16-byte boundary, so callers must align first.
  _mm_stream_pd(p, v);
#else
  __builtin_memcpy(p, &v, sizeof v);
#endif
}

// Only ever inlined into the AVX2 functions, where the operand lives in a ymm register.
[[gnu::always_inline]] inline void Stream(double* p, const V4& v) {
#if defined(__clang__)
  __builtin_nontemporal_store(v, reinterpret_cast<V4*>(p));
#elif defined(__x86_64__) && defined(__GNUC__)
  // Needs a 32-byte boundary, which the scalar lead-in of the callers provides.
  asm volatile("vmovntpd %1, %0" : "=m"(*reinterpret_cast<V4*>(p)) : "x"(v));
#else
  // An ordinary store, with the same values and no demand on alignment.
  __builtin_memcpy(p, &v, sizeof v);
#endif
}

// Streamed stores may become visible out of order. The fence puts them ahead of later stores, so
// that another thread told the array is ready does not read old contents.
inline void StreamDone() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// Lanes shifted up by one and by two places, zeros coming in.
[[gnu::always_inline]] inline V2 ShiftUp1(const V2& v) { return __builtin_shufflevector(V2{}, v, 0, 2); }
// Indices 0 to 3 pick from the zero vector and 4 to 7 from v: a b c d becomes 0 a b c.
[[gnu::always_inline]] inline V4 ShiftUp1(const V4& v) { return __builtin_shufflevector(V4{}, v, 0, 4, 5, 6); }
// Here a b c d becomes 0 0 a b.
[[gnu::always_inline]] inline V4 ShiftUp2(const V4& v) { return __builtin_shufflevector(V4{}, v, 0, 1, 4, 5); }

// Running totals within a vector: lane k becomes d[0] + ... + d[k].
template <class V>
[[gnu::always_inline]] inline V InclusiveScan(const V& d) {
  // For 1 2 3 4 the first step gives 1 3 5 7; adding that shifted by two places, 0 0 1 3, gives 1
  // 3 6 10.
  V t = d + ShiftUp1(d);
  if constexpr (Lanes<V>::kCount == 4) t += ShiftUp2(t);
  return t;
}

// Puts the last lane everywhere, which hands the newest total or value on to the next vector.
[[gnu::always_inline]] inline V2 SplatLast(const V2& v) { return __builtin_shufflevector(v, v, 1, 1); }
[[gnu::always_inline]] inline V4 SplatLast(const V4& v) { return __builtin_shufflevector(v, v, 3, 3, 3, 3); }

template <class V>
[[gnu::always_inline]] inline V PercentAt(const double* x, int32_t p, int32_t i) {
  // 110 against an earlier 100 gives 110. An earlier value of 0 divides to infinity or NaN and
  // ends as 0.
  return FiniteOrZero(Load<V>(x + i) * 100 / Load<V>(x + i - p));
}

// Needs from >= p, since x[i - p] is read. The output must not be x itself: later positions would
// then read percentages as prices.
template <class V>
[[gnu::always_inline]] inline void Percent(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
  constexpr int32_t lanes = Lanes<V>::kCount;
  int32_t i = from;
  // Single steps until out reaches the vector's boundary; for V4 that is at most three, given that
  // doubles lie on 8-byte boundaries.
  for (; i < to && Misaligned<V>(out + i); ++i) out[i] = PercentAt<V1>(x, p, i)[0];
  for (; i + lanes <= to; i += lanes) Stream(out + i, PercentAt<V>(x, p, i));
  // The fence comes before the tail, whose few stores are ordinary ones.
  StreamDone();
  for (; i < to; ++i) out[i] = PercentAt<V1>(x, p, i)[0];
}

// Bars in the slow window; the double forms below are the divisors of the two averages.
constexpr int32_t kAoSlow = 34;
constexpr double kAoSlowD = kAoSlow;
constexpr double kAoFastD = 5;

// Slides the sum of 34 medians along and adds up the five newest ones afresh at each bar. The
// slide reads the median 34 bars back, so from must be at least 33.
template <class V>
[[gnu::always_inline]] inline void Awesome(const double* high, const double* low, int32_t from, int32_t to,
                                           double* out) {
  constexpr int32_t lanes = Lanes<V>::kCount;
  const auto median = [ high, low ](int32_t j) __attribute__((always_inline)) { return (high[j] + low[j]) / 2; };
  // Halving is exact, so the product gives the bits of the quotient.
  const auto medians = [ high, low ](int32_t j) __attribute__((always_inline)) {
    return (Load<V>(high + j) + Load<V>(low + j)) * 0.5;
  };
  const auto fastSum = [&median](int32_t i) __attribute__((always_inline)) {
    return median(i - 4) + median(i - 3) + median(i - 2) + median(i - 1) + median(i);
  };
  const auto value = [](double fast, double slow) { return fast / kAoFastD - slow / kAoSlowD; };
  int32_t i = from;
  while (i < to) {
    // A block ends at the next multiple of kReseedEvery; the mask requires a power of two. If that
    // were 256, a start at 300 would end the block at 512. After the first block, the reseeds
    // therefore fall on the same bars whatever from is.
    const int32_t end = std::min(to, (i & ~(avg::kReseedEvery - 1)) + avg::kReseedEvery);
    // A fresh sum at the start of each block keeps rounding errors of the sliding sum from
    // building up over a long series.
    double slow = avg::ExactSum(median, kAoSlow, i);
    out[i] = value(fastSum(i), slow);
    for (++i; i < end && Misaligned<V>(out + i); ++i) {
      slow += median(i) - median(i - kAoSlow);
      out[i] = value(fastSum(i), slow);
    }
    V running = Splat<V>(slow);
    for (; i + lanes <= end; i += lanes) {
      const V now = medians(i);
      // Every lane enters with the total of the bar before the vector, and the scan adds the
      // changes up to its own bar. In two lanes, a total of 100 with changes 2 and -1 gives 102
      // and 101.
      running += InclusiveScan(now - medians(i - kAoSlow));
      // Adds in the same order as fastSum, so vector and single positions round this sum alike.
      const V fast = medians(i - 4) + medians(i - 3) + medians(i - 2) + medians(i - 1) + now;
      Stream(out + i, fast / kAoFastD - running / kAoSlowD);
      // The last lane is the newest total, which all lanes of the next round start from.
      running = SplatLast(running);
    }
    // All lanes are equal at this point, even if the vector loop did not run, so lane 0 is the
    // total for the remaining bars.
    slow = running[0];
    for (; i < end; ++i) {
      slow += median(i) - median(i - kAoSlow);
      out[i] = value(fastSum(i), slow);
    }
  }
  StreamDone();
}

// Lane j of a vector of positions i .. i + L − 1: y(i + j) = b^(j+1)·y(i − 1) + Σ_{m ≤ j}
// b^(j−m)·a·x(i + m). The sum is a scan in two steps (lanes one, then two places back); two
// vectors at a time, the second found from the first's last lane without waiting on the chain.
template <class V, bool kStream>
[[gnu::always_inline]] inline double Recurrence(const double* x, int32_t n, double a, double b, double prev,
                                                double* out) {
  constexpr int32_t lanes = Lanes<V>::kCount;
  int32_t i = 0;
  auto one = [&](int32_t at) __attribute__((always_inline)) { out[at] = prev = a * x[at] + b * prev; };
  // Alignment matters to the streaming form alone; plain stores go through vec::Store from
  // position 0.
  if (kStream)
    for (; i < n && Misaligned<V>(out + i); ++i) one(i);
  // With two lanes and b = 0.5 this becomes 0.5 and 0.25, and powers2 becomes 0.125 and 0.0625.
  V powers{};  // b^1 .. b^L
  double power = 1;
  for (int32_t j = 0; j < lanes; ++j) powers[j] = power *= b;
  const V powers2 = powers * power;  // b^(L+1) .. b^(2L)
  const double b2 = b * b;
  const auto scan = [=](const V& v) __attribute__((always_inline)) {
    V t = v * a;
    // Adds b times the lane before; the four-lane step then adds b squared times the pair before,
    // which completes the weights up to b cubed.
    t += ShiftUp1(t) * b;
    if constexpr (lanes == 4) t += ShiftUp2(t) * b2;
    return t;
  };
  V y = Splat<V>(prev);
  for (; i + 2 * lanes <= n; i += 2 * lanes) {
    const V t1 = scan(Load<V>(x + i));
    const V t2 = scan(Load<V>(x + i + lanes));
    // All lanes hold the result just before this pair of vectors; it is kept because y is
    // overwritten next.
    const V last = y;
    y = t1 + powers * last;
    // Substitutes the formula for the end of the first vector instead of using y, so both can be
    // computed side by side. With a = b = 0.5, a previous 8 and inputs of 4, y is 6, 5 and y2 is
    // 4.5, 4.25, the same as stepping one by one.
    const V y2 = (t2 + powers * SplatLast(t1)) + powers2 * last;
    if (kStream) {
      Stream(out + i, y);
      Stream(out + i + lanes, y2);
    } else {
      vec::Store(out + i, y);
      vec::Store(out + i + lanes, y2);
    }
    y = SplatLast(y2);
  }
  // Every lane holds the last result, or the starting value if no pair was processed. Up to 2L - 1
  // positions then remain for single steps.
  prev = y[0];
  if (kStream) StreamDone();
  for (; i < n; ++i) one(i);
  // The last result, or the given prev when n is 0, so a caller can carry the series on into
  // another block.
  return prev;
}

template <class V>
[[gnu::always_inline]] inline V Select(const typename Lanes<V>::Mask& m, const V& yes, const V& no) {
  using Mask = typename Lanes<V>::Mask;
  // Takes yes where the mask lane is all ones and no where it is zero. Both sides have already
  // been computed, so a bad quotient in the unused one does no harm.
  return V((Mask(yes) & m) | (Mask(no) & ~m));
}

// max and |x| as the scalar code has them: max(a, b) = a > b ? a : b; |x| by its sign bit.
template <class V>
[[gnu::always_inline]] inline V Max(const V& a, const V& b) {
  // If either side is NaN the comparison fails and b is taken, so the order of the arguments
  // matters.
  return Select<V>(a > b, a, b);
}
template <class V>
[[gnu::always_inline]] inline V Abs(const V& v) {
  using Mask = typename Lanes<V>::Mask;
  // INT64_MAX has every bit set but the sign, so -0.0 becomes +0.0 as well.
  return V(Mask(v) & (Mask{} + INT64_MAX));
}

// The moves of a vector of bars (V1 for the positions left over).
template <class V>
[[gnu::always_inline]] inline void Moves(const V& h, const V& hBefore, const V& l, const V& lBefore, const V& prev,
                                         V& plus, V& minus) {
  const V zero{};
  const V rise = Max<V>(h - hBefore, zero);
  const V fall = Max<V>(lBefore - l, zero);
  // Only the larger of the two moves counts, and equal moves count for neither side.
  const V up = Select<V>(rise > fall, rise, zero);
  const V down = Select<V>(fall > rise, fall, zero);
  // The true range: the widest of high to low, high to previous price and low to previous price.
  const V tr = Max<V>(Max<V>(Abs(h - l), Abs(h - prev)), Abs(l - prev));
  // At most one of up and down is nonzero, so one division serves both. High 12 after 10, low 9
  // after 8 and a previous price of 11 give up 2, range 3, hence plus 66.67 and minus 0. A zero
  // range is masked out below.
  const V moved = 100 * (up + down) / tr;
  const auto trSet = tr != 0;
  plus = Select<V>(trSet & (up != 0), moved, zero);
  minus = Select<V>(trSet & (down != 0), moved, zero);
}

// Result m compares bar m + 1 with bar m, so high and low must hold n + 1 values while prevPrice
// and the outputs hold n.
template <class V>
[[gnu::always_inline]] inline void Directional(const double* high, const double* low, const double* prevPrice,
                                               int32_t n, double* plusDi, double* minusDi) {
  constexpr int32_t lanes = Lanes<V>::kCount;
  int32_t m = 0;
  for (; m + lanes <= n; m += lanes) {
    V plus;
    V minus;
    Moves<V>(Load<V>(high + m + 1), Load<V>(high + m), Load<V>(low + m + 1), Load<V>(low + m), Load<V>(prevPrice + m),
             plus, minus);
    vec::Store(plusDi + m, plus);
    vec::Store(minusDi + m, minus);
  }
  for (; m < n; ++m) {
    V1 plus;
    V1 minus;
    Moves<V1>(Load<V1>(high + m + 1), Load<V1>(high + m), Load<V1>(low + m + 1), Load<V1>(low + m),
              Load<V1>(prevPrice + m), plus, minus);
    plusDi[m] = plus[0];
    minusDi[m] = minus[0];
  }
}

// 30 against 10 gives 100 * 20 / 40 = 50; when the sum is 0 the result is 0 and the quotient is
// discarded.
template <class V>
[[gnu::always_inline]] inline V IndexOf(const V& p, const V& q) {
  const V sum = Abs(p + q);
  return Select<V>(sum != 0, 100 * Abs(p - q) / sum, V{});
}

template <class V>
[[gnu::always_inline]] inline void Index(const double* plus, const double* minus, int32_t n, double* dx) {
  constexpr int32_t lanes = Lanes<V>::kCount;
  int32_t m = 0;
  for (; m + lanes <= n; m += lanes) vec::Store(dx + m, IndexOf(Load<V>(plus + m), Load<V>(minus + m)));
  for (; m < n; ++m) dx[m] = IndexOf(Load<V1>(plus + m), Load<V1>(minus + m))[0];
}

// All five patterns at once, without a branch: the comparisons come out either way about as
// often on price data, so branches would mispredict at every other bar.
template <bool kHighs, class V>
[[gnu::always_inline]] inline auto Fractal(const double* v, int32_t i) {
  // Reaches from six bars back to two bars ahead, which sets the margins a caller must leave at
  // both ends.
  const auto at = [ v, i ](int32_t k) __attribute__((always_inline)) { return Load<V>(v + i + k); };
  const V c = at(0);
  // Strict comparison for the bars outside a pattern; atOrBeyond also admits equal ones within a
  // plateau. NaN fails both, so it marks nothing.
  const auto beyond = [&c](const V& x) __attribute__((always_inline)) {
    if constexpr (kHighs) return c > x;
    else return c < x;
  };
  const auto atOrBeyond = [&c](const V& x) __attribute__((always_inline)) {
    if constexpr (kHighs) return c >= x;
    else return c <= x;
  };
  const V m1 = at(-1), m2 = at(-2), m3 = at(-3), m4 = at(-4), m5 = at(-5), m6 = at(-6);
  // Common to the five patterns: both following bars must lie strictly inside the centre, so the
  // last bar of a plateau gets the mark.
  const auto after = beyond(at(1)) & beyond(at(2));
  // The plain form: two strictly lower bars before the centre for highs, higher ones for lows.
  const auto p1 = beyond(m2) & beyond(m1);
  // The centre repeats the bar before it, so the two outer bars are sought one place further back.
  const auto p2 = beyond(m3) & beyond(m2) & (c == m1);
  // The equal bar lies two back and the one between may be equal or inside. Highs 1 2 5 4 5 3 2
  // mark the second 5 through this pattern.
  const auto p3 = beyond(m4) & beyond(m3) & (c == m2) & atOrBeyond(m1);
  const auto p4 = beyond(m5) & beyond(m4) & (c == m3) & atOrBeyond(m2) & atOrBeyond(m1);
  // The longest form also demands equality two bars back, so 5 4 4 4 5 is no plateau here.
  const auto p5 = beyond(m6) & beyond(m5) & (c == m4) & atOrBeyond(m3) & (c == m2) & atOrBeyond(m1);
  return after & (p1 | p2 | p3 | p4 | p5);
}

// v[i] where bar i is a fractal, else 0.
template <bool kHighs, class V>
[[gnu::always_inline]] inline V Marked(const double* v, int32_t i) {
  using Mask = typename Lanes<V>::Mask;
  // The mask keeps the bits of v where the pattern holds and leaves +0.0 elsewhere.
  return V(Mask(Load<V>(v + i)) & Mask(Fractal<kHighs, V>(v, i)));
}

template <class V, bool kHighs>
[[gnu::always_inline]] inline void Fractals(const double* v, int32_t from, int32_t to, double* out) {
  constexpr int32_t lanes = Lanes<V>::kCount;
  int32_t i = from;
  for (; i + lanes <= to; i += lanes) vec::Store(out + i, Marked<kHighs, V>(v, i));
  for (; i < to; ++i) out[i] = Marked<kHighs, V1>(v, i)[0];
}

#ifdef FW_HAVE_AVX2_PATH
// The templates are always inlined, so their four-lane code is built with AVX2 instructions here
// while the rest of the program stays runnable without them. It may be called only after
// vec::UseAvx2 has agreed; the same goes for the functions below.
__attribute__((target("avx2"))) void PercentAvx2(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
  Percent<V4>(x, p, from, to, out);
}

__attribute__((target("avx2"))) void AwesomeAvx2(const double* high, const double* low, int32_t from, int32_t to,
                                                 double* out) {
  Awesome<V4>(high, low, from, to, out);
}

__attribute__((target("avx2"))) double RecurrenceAvx2(const double* x, int32_t n, double a, double b, double prev,
                                                      double* out, bool stream) {
  // The flag becomes a template argument, which keeps the choice of store out of the inner loop.
  return stream ? Recurrence<V4, true>(x, n, a, b, prev, out) : Recurrence<V4, false>(x, n, a, b, prev, out);
}

__attribute__((target("avx2"))) void DirectionalAvx2(const double* high, const double* low, const double* prevPrice,
                                                     int32_t n, double* plusDi, double* minusDi) {
  Directional<V4>(high, low, prevPrice, n, plusDi, minusDi);
}

__attribute__((target("avx2"))) void IndexAvx2(const double* plus, const double* minus, int32_t n, double* dx) {
  Index<V4>(plus, minus, n, dx);
}

__attribute__((target("avx2"))) void FractalsAvx2(const double* v, int32_t from, int32_t to, bool highs, double* out) {
  highs ? Fractals<V4, true>(v, from, to, out) : Fractals<V4, false>(v, from, to, out);
}
#endif

}  // namespace

// Reads v from from - 6 up to to + 1, so from must be at least 6 and to at most two less than the
// length.
void FractalMarks(const double* v, int32_t from, int32_t to, bool highs, double* out) {
#ifdef FW_HAVE_AVX2_PATH
  if (vec::UseAvx2()) return FractalsAvx2(v, from, to, highs, out);
#endif
  highs ? Fractals<V2, true>(v, from, to, out) : Fractals<V2, false>(v, from, to, out);
}

// The arrays high and low need one value more than n; the results start with the second bar.
void DirectionalMoves(const double* high, const double* low, const double* prevPrice, int32_t n, double* plusDi,
                      double* minusDi) {
#ifdef FW_HAVE_AVX2_PATH
  if (vec::UseAvx2()) return DirectionalAvx2(high, low, prevPrice, n, plusDi, minusDi);
#endif
  Directional<V2>(high, low, prevPrice, n, plusDi, minusDi);
}

void DirectionalIndex(const double* plus, const double* minus, int32_t n, double* dx) {
#ifdef FW_HAVE_AVX2_PATH
  if (vec::UseAvx2()) return IndexAvx2(plus, minus, n, dx);
#endif
  Index<V2>(plus, minus, n, dx);
}

// Computes y = a * x + b * y before, starting from prev, and returns the last y for a following
// call. out may be x itself, because the inputs of a step are loaded before its results are
// stored.
double LinearRecurrence(const double* x, int32_t n, double a, double b, double prev, double* out, bool stream) {
#ifdef FW_HAVE_AVX2_PATH
  if (vec::UseAvx2()) return RecurrenceAvx2(x, n, a, b, prev, out, stream);
#endif
  return stream ? Recurrence<V2, true>(x, n, a, b, prev, out) : Recurrence<V2, false>(x, n, a, b, prev, out);
}

// Returns the former setting so that a caller can put it back. Relaxed order is enough for a lone
// flag that guards no other data.
bool AllowWideVectors(bool allowed) { return vec::wideAllowed.exchange(allowed, std::memory_order_relaxed); }

void PercentOfEarlier(const double* x, int32_t p, int32_t from, int32_t to, double* out) {
#ifdef FW_HAVE_AVX2_PATH
  if (vec::UseAvx2()) return PercentAvx2(x, p, from, to, out);
#endif
  Percent<V2>(x, p, from, to, out);
}

// Writes dev * scale to scaled and the distance from the mean in those units to value: x 105, mean
// 100, dev 4 and scale 0.5 give 2 and 2.5. lo and hi are widened, not reset, so the caller must
// set them before the first call.
void DeviationQuotients(const double* x, const double* mean, const double* dev, double scale, int32_t count,
                        double* value, double* scaled, double& lo, double& hi) {
  int32_t k = 0;
#if defined(__SSE2__)
  // Joining the addresses with OR tests both at once. If either is off a 16-byte boundary, the
  // pairs further down handle the whole range.
  if (((reinterpret_cast<uintptr_t>(value) | reinterpret_cast<uintptr_t>(scaled)) & 15) == 0) {
    const __m128d s = _mm_set1_pd(scale);
    const __m128d zero = _mm_setzero_pd();
    __m128d low = _mm_set1_pd(lo);
    __m128d high = _mm_set1_pd(hi);
    for (; k + 2 <= count; k += 2) {
      const __m128d d = _mm_mul_pd(_mm_loadu_pd(dev + k), s);
      const __m128d q = _mm_div_pd(_mm_sub_pd(_mm_loadu_pd(x + k), _mm_loadu_pd(mean + k)), d);
      // A zero divisor clears the quotient to 0, and this 0 still takes part in the lowest and
      // highest.
      const __m128d v = _mm_and_pd(q, _mm_cmpneq_pd(d, zero));
      low = _mm_min_pd(low, v);
      high = _mm_max_pd(high, v);
      _mm_stream_pd(value + k, v);
      _mm_stream_pd(scaled + k, d);
    }
    _mm_sfence();
    // Folds the two lanes of the running extremes into one; unpackhi brings the upper lane down to
    // where it can be read.
    lo = MinOf(MinOf(lo, _mm_cvtsd_f64(low)), _mm_cvtsd_f64(_mm_unpackhi_pd(low, low)));
    hi = MaxOf(MaxOf(hi, _mm_cvtsd_f64(high)), _mm_cvtsd_f64(_mm_unpackhi_pd(high, high)));
  }
#endif
  // Keeps the rules of the vector loop for single positions: zero for a zero divisor, and the
  // extremes updated with the final value.
  auto finish = [&](int32_t j, double d, double q) __attribute__((always_inline)) {
    const double v = IfNonZero(d, q);
    lo = MinOf(lo, v);
    hi = MaxOf(hi, v);
    value[j] = v;
    scaled[j] = d;
  };
  // Continues at k, so after the vector loop no full pair is left and this runs for unaligned
  // outputs or builds without SSE2.
  for (; k + 2 <= count; k += 2) {
    const double d0 = dev[k] * scale;
    const double d1 = dev[k + 1] * scale;
    double q0;
    double q1;
    DividePair(x[k] - mean[k], x[k + 1] - mean[k + 1], d0, d1, q0, q1);
    finish(k, d0, q0);
    finish(k + 1, d1, q1);
  }
  // An odd count leaves one position over.
  if (k < count) {
    const double d = dev[k] * scale;
    finish(k, d, (x[k] - mean[k]) / d);
  }
}

// from must be at least 33, because the first slow sum reaches that many bars back.
void AwesomeOscillator(const double* high, const double* low, int32_t from, int32_t to, double* out) {
#ifdef FW_HAVE_AVX2_PATH
  if (vec::UseAvx2()) return AwesomeAvx2(high, low, from, to, out);
#endif
  Awesome<V2>(high, low, from, to, out);
}

}  // namespace fw::inds::cols
