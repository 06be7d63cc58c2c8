// The four moving averages over a series x (0 = oldest), shared by the Moving Average, the
// Alligator, MACD, CCI, ATR, AO, AC and the Stochastic. Every window sum runs from the oldest
// term to the newest: the loops go term by term over a block of positions at once, so each
// position gets exactly the additions of a plain oldest-first sum, in the same order.
#pragma once

#include <cstdint>

namespace fw::inds::avg {

// out[i] = x[i−p+1] + ... + x[i] for i in [from, to); needs from ≥ p − 1; x and out distinct.
void WindowSums(const double* x, int32_t p, int32_t from, int32_t to, double* out);

// out[i] = 1·x[i−p+1] + 2·x[i−p+2] + ... + p·x[i] for i in [from, to).
void WeightedSums(const double* x, int32_t p, int32_t from, int32_t to, double* out);

// out[i] = |x[i−p+1] − centre[i]| + ... + |x[i] − centre[i]| for i in [from, to).
void DeviationSums(const double* x, const double* centre, int32_t p, int32_t from, int32_t to, double* out);

// Simple: out[i] = window sum / p for i from max(from, p − 1) to n − 1.
void Simple(const double* x, int32_t n, int32_t p, int32_t from, double* out);

// Exponential: out[0] = x[0], out[i] = x[i]·k + out[i−1]·(1 − k), k = 2 / (p + 1); a start
// above 0 continues from out[from − 1].
void Exponential(const double* x, int32_t n, int32_t p, int32_t from, double* out);

// Smoothed, started at `first` (≥ p − 1) with S = the window sum ending there, then
// S := S − out[i−1] + x[i], out[i] = S / p. When sumBeforeLast is given it receives S at
// position n − 2 (if that position was computed), so that the newest values can be redone.
// Returns S at position n − 1 (0 when nothing was computed).
double Smoothed(const double* x, int32_t n, int32_t p, int32_t first, double* out, double* sumBeforeLast = nullptr);

// Smoothed, continued at `from` from the sum S(from − 1); returns S(n − 1).
double SmoothedContinue(const double* x, int32_t n, int32_t p, int32_t from, double sum, double* out,
                        double* sumBeforeLast = nullptr);

// Linear weighted: out[i] = weighted sum / (1 + ... + p) for i from max(from, p − 1) on.
void LinearWeighted(const double* x, int32_t n, int32_t p, int32_t from, double* out);

}  // namespace fw::inds::avg
