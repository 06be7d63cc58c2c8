// Vector passes over price columns (one array per price of the bar copy: a fifth of the memory of
// whole bars per price) and over other plain arrays.
#pragma once

#include <cstdint>

namespace fw::inds::cols {

// out[i] = x[i] * 100 / x[i − p] for i in [from, to), from ≥ p ≥ 1; 0 where that is not finite.
// Gives the bits of the same expression in scalar code.
void PercentOfEarlier(const double* x, int32_t p, int32_t from, int32_t to, double* out);

// The Awesome Oscillator over high and low columns for i in [from, to), from ≥ 33:
// (M(i−4) + ... + M(i)) / 5 − (M(i−33) + ... + M(i)) / 34 with M = (high + low) / 2. The short
// sums are exact and oldest first; the long one slides, restarting from an exact sum at `from`
// and at every reseed position of avg::kReseedEvery.
void AwesomeOscillator(const double* high, const double* low, int32_t from, int32_t to, double* out);

// out[i] = a·x[i] + b·out[i − 1] for i in [0, n), with out[−1] = prev (an exponential average
// when a + b = 1); returns out[n − 1], or prev when n ≤ 0. A vector of positions is found at once
// from the position before it, which cuts the chain from one position to the next to a fraction;
// the values differ from the one-step form in the last bits only. With `stream` out is written
// past the cache (for final arrays far larger than the caches).
double LinearRecurrence(const double* x, int32_t n, double a, double b, double prev, double* out, bool stream);

// The directional movement of a bar against the one before, over arrays indexed by the bar
// before: for m in [0, n), bar m + 1 against bar m (prevPrice[m] = the applied price of bar m):
// rise = max(high[m+1] − high[m], 0), fall = max(low[m] − low[m+1], 0); the larger of the two
// counts, neither when they are equal; tr = max(|h − l|, |h − prevPrice|, |l − prevPrice|) of bar
// m + 1; plusDi[m] = 100·up/tr, minusDi[m] = 100·down/tr, 0 where that move or tr is 0.
void DirectionalMoves(const double* high, const double* low, const double* prevPrice, int32_t n, double* plusDi,
                      double* minusDi);

// dx[m] = 100·|plus[m] − minus[m]| / |plus[m] + minus[m]|, 0 where the sum is 0, for m in [0, n).
void DirectionalIndex(const double* plus, const double* minus, int32_t n, double* dx);

// Fractal marks for i in [from, to), 6 ≤ from, to ≤ n − 2 of v: out[i] = v[i] where bar i stands
// beyond both bars after it and one of the five patterns before it holds, else 0. "Beyond" is
// greater for highs (`highs`), less for lows. The patterns, with c = v[i] and m(k) = v[i − k]:
// c beyond m(2), m(1) · beyond m(3), m(2), c = m(1) · beyond m(4), m(3), c = m(2), c at or beyond
// m(1) · beyond m(5), m(4), c = m(3), at or beyond m(2), m(1) · beyond m(6), m(5), c = m(4), at or
// beyond m(3), c = m(2), at or beyond m(1).
void FractalMarks(const double* v, int32_t from, int32_t to, bool highs, double* out);

// For k in [0, count): scaled[k] = dev[k]·scale and value[k] = (x[k] − mean[k]) / scaled[k], 0
// where scaled[k] is 0; lo and hi take in each value in turn (MinOf, MaxOf). Where value and scaled
// stand on 16-byte boundaries, pairs go out past the cache.
void DeviationQuotients(const double* x, const double* mean, const double* dev, double scale, int32_t count,
                        double* value, double* scaled, double& lo, double& hi);

// Whether the AVX2 builds of these passes and of the window sums may be chosen where the
// processor has them (the default); returns the previous setting. Lets the tests run the
// baseline builds on any machine.
bool AllowWideVectors(bool allowed);

}  // namespace fw::inds::cols
