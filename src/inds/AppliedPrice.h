// Which price of a bar an indicator works on, and the per-bar price functions that let the
// calculation loops be compiled once per choice instead of switching on every bar.
#pragma once

#include <cstdint>

#include "core/Bar.h"

namespace fw::inds {

enum AppliedPrice : int32_t {
  kPriceClose = 0,
  kPriceOpen = 1,
  kPriceHigh = 2,
  kPriceLow = 3,
  kPriceMedian = 4,
  kPriceTypical = 5,
  kPriceWeighted = 6,
};

inline constexpr int kAppliedPriceCount = 7;

// Combo-box texts, in value order.
inline constexpr const char* kAppliedPriceTexts[kAppliedPriceCount] = {
    "Close", "Open", "High", "Low", "Median Price (HL/2)", "Typical Price (HLC/3)", "Weighted Close (HLCC/4)"};

inline double PriceOf(const core::Bar& b, int32_t applied) {
  switch (applied) {
    case kPriceClose: return b.close;
    case kPriceOpen: return b.open;
    case kPriceHigh: return b.high;
    case kPriceLow: return b.low;
    case kPriceMedian: return (b.high + b.low) / 2;
    case kPriceTypical: return (b.high + b.low + b.close) / 3;
    case kPriceWeighted: return (b.high + b.low + b.close + b.close) / 4;
    default: return 0;
  }
}

// Calls fn with a function object bar -> price for the given choice.
template <class Fn>
void WithAppliedPrice(int32_t applied, Fn&& fn) {
  switch (applied) {
    case kPriceClose: fn([](const core::Bar& b) { return b.close; }); break;
    case kPriceOpen: fn([](const core::Bar& b) { return b.open; }); break;
    case kPriceHigh: fn([](const core::Bar& b) { return b.high; }); break;
    case kPriceLow: fn([](const core::Bar& b) { return b.low; }); break;
    case kPriceMedian: fn([](const core::Bar& b) { return (b.high + b.low) / 2; }); break;
    case kPriceTypical: fn([](const core::Bar& b) { return (b.high + b.low + b.close) / 3; }); break;
    case kPriceWeighted: fn([](const core::Bar& b) { return (b.high + b.low + b.close + b.close) / 4; }); break;
    default: fn([](const core::Bar&) { return 0.0; }); break;
  }
}

}  // namespace fw::inds
