// Small helpers shared by the indicator calculations.
#pragma once

#include <algorithm>
#include <cstdint>

#include "inds/AppliedPrice.h"
#include "core/Bar.h"

namespace fw::inds {

// Bars are processed in chunks of this many positions, so that the prices taken from them and
// the sums over them are still in the cache when they are used.
inline constexpr int32_t kChunk = 4096;

inline void ZeroRange(double* a, int32_t from, int32_t to) {
  if (from < to) std::fill(a + from, a + to, 0.0);
}

// out[i] := applied price of bar i for i in [0, n).
inline void FillPrices(const core::Bar* bars, int32_t n, int32_t applied, double* out) {
  WithAppliedPrice(applied, [&](auto price) {
    for (int32_t i = 0; i < n; ++i) out[i] = price(bars[i]);
  });
}

// A period out of 1..1000 read from a profile becomes 14.
inline void FixPeriod(int32_t& p) {
  if (p <= 0 || p > 1000) p = 14;
}

}  // namespace fw::inds
