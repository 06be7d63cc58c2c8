// Exact window sums over an array, a block of positions at a time in vector registers; every
// position gets the bits of a plain oldest-first scalar sum.
#pragma once

#include <cstdint>

namespace fw::inds::avg {

// out[i] = x[i−p+1] + ... + x[i] for i in [from, to); needs from ≥ p − 1; x and out distinct.
void WindowSums(const double* x, int32_t p, int32_t from, int32_t to, double* out);

// out[i] = 1·x[i−p+1] + 2·x[i−p+2] + ... + p·x[i] for i in [from, to).
void WeightedSums(const double* x, int32_t p, int32_t from, int32_t to, double* out);

// out[i − from] = |x[i−p+1] − c| + ... + |x[i] − c| with c = centre[i − from], for i in [from, to).
void DeviationSums(const double* x, const double* centre, int32_t p, int32_t from, int32_t to, double* out);

}  // namespace fw::inds::avg
