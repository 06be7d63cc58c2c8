// The moving averages and window sums shared by the indicators. Two kinds of window sum:
// - exact ones over an array (WindowSums ...): every position gets a plain oldest-first sum,
//   computed for a block of positions at once; used by the Alligator (whose incremental pass
//   must give the bits of a full one) and the Stochastic's short windows;
// - sliding ones (SlidingSum, SlidingWeightedSum) that follow a series position by position in
//   O(1): the newest term is added and the oldest taken away. They restart from an exact
//   oldest-first sum at every position that is a multiple of kReseedEvery, so rounding cannot
//   build up over a long series; the positions are fixed, so a given position always gets the
//   same bits, however the calculation was cut up.
#pragma once

#include <cstdint>

#include "inds/kernels/WindowSums.h"

namespace fw::inds::avg {

inline constexpr int32_t kReseedEvery = 1024;

static_assert((kReseedEvery & (kReseedEvery - 1)) == 0, "a power of two: the test is a mask");

inline bool IsReseedPosition(int32_t i) { return (i & (kReseedEvery - 1)) == 0; }  // i ≥ 0

// term(i − p + 1) + ... + term(i), oldest first.
template <class Term>
inline double ExactSum(const Term& term, int32_t p, int32_t i) {
  double s = 0;
  for (int32_t j = i - p + 1; j <= i; ++j) s += term(j);
  return s;
}

// 1·term(i − p + 1) + 2·term(i − p + 2) + ... + p·term(i), oldest first.
template <class Term>
inline double ExactWeightedSum(const Term& term, int32_t p, int32_t i) {
  double s = 0;
  const int32_t first = i - p + 1;
  for (int32_t j = first; j <= i; ++j) s += double(j - first + 1) * term(j);
  return s;
}

// The sum of the p terms ending at a position. Start at the first position, then Next for each
// following one in turn.
template <class Term>
class SlidingSum {
 public:
  SlidingSum(Term term, int32_t p) : term_(term), p_(p) {}
  double Start(int32_t i) { return sum_ = ExactSum(term_, p_, i); }
  [[gnu::always_inline]] double Next(int32_t i) { return Next(i, term_(i)); }
  // The same when the caller has the newest term at hand.
  [[gnu::always_inline]] double Next(int32_t i, double newest) {
    if (IsReseedPosition(i)) return Start(i);
    // The difference first: the running sum then waits for one addition per position.
    return sum_ += newest - term_(i - p_);
  }

 private:
  Term term_;
  int32_t p_;
  double sum_ = 0;
};

// The weighted sum 1·oldest + ... + p·newest of the p terms ending at a position, kept with the
// plain sum of the same window: moving on by one takes every weight down by one (minus the plain
// sum) and adds the newest term with weight p.
template <class Term>
class SlidingWeightedSum {
 public:
  SlidingWeightedSum(Term term, int32_t p) : term_(term), p_(p), dp_(p) {}
  double Start(int32_t i) {
    sum_ = ExactSum(term_, p_, i);
    return weighted_ = ExactWeightedSum(term_, p_, i);
  }
  [[gnu::always_inline]] double Next(int32_t i) {
    if (IsReseedPosition(i)) return Start(i);
    const double newest = term_(i);
    weighted_ += dp_ * newest - sum_;
    sum_ += newest - term_(i - p_);
    return weighted_;
  }

 private:
  Term term_;
  int32_t p_;
  double dp_;
  double sum_ = 0;
  double weighted_ = 0;
};

// Simple: out[i] = window sum / p for i from max(from, p − 1) to n − 1.
void Simple(const double* x, int32_t n, int32_t p, int32_t from, double* out);

// Exponential: out[0] = x[0], out[i] = x[i]·k + out[i−1]·(1 − k), k = 2 / (p + 1); a start
// above 0 continues from out[from − 1].
void Exponential(const double* x, int32_t n, int32_t p, int32_t from, double* out);

// Smoothed, started at `first` (≥ p − 1) with S = the window sum ending there, then
// S := S − out[i−1] + x[i], out[i] = S / p, computed as S := S·(1 − 1/p) + x[i] so that the
// chain from one position to the next is a multiplication and an addition, not a division. When sumBeforeLast is given
// it receives S at position n − 2 (if that position was computed), so that the newest values can be redone. Returns S
// at position n − 1 (0 when nothing was computed).
double Smoothed(const double* x, int32_t n, int32_t p, int32_t first, double* out, double* sumBeforeLast = nullptr);

// Smoothed, continued at `from` from the sum S(from − 1); returns S(n − 1).
double SmoothedContinue(const double* x, int32_t n, int32_t p, int32_t from, double sum, double* out,
                        double* sumBeforeLast = nullptr);

// Linear weighted: out[i] = weighted sum / (1 + ... + p) for i from max(from, p − 1) on.
void LinearWeighted(const double* x, int32_t n, int32_t p, int32_t from, double* out);

}  // namespace fw::inds::avg
