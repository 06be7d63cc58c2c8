// Small helpers shared by the indicator calculations.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/Bar.h"
#include "inds/AppliedPrice.h"
#include "inds/ChartRecord.h"
#include "inds/kernels/Scalar.h"

namespace fw::inds {

inline void ZeroRange(double* a, int32_t from, int32_t to) {
  if (from < to) std::fill(a + from, a + to, 0.0);
}

// Where a pass reads the prices of bar i: whole bars, or the price columns a chart keeps beside
// them (a fifth of the memory per price). Both give the same values; Ahead() is what
// StreamPositions should fetch ahead (columns are plain runs the processor fetches by itself).
struct RowPrices {
  const core::Bar* bars;
  [[gnu::always_inline]] double Open(int32_t i) const { return bars[i].open; }
  [[gnu::always_inline]] double Low(int32_t i) const { return bars[i].low; }
  [[gnu::always_inline]] double High(int32_t i) const { return bars[i].high; }
  [[gnu::always_inline]] double Close(int32_t i) const { return bars[i].close; }
  const core::Bar* Ahead() const { return bars; }
};

struct ColumnPrices {
  PriceColumns c;
  [[gnu::always_inline]] double Open(int32_t i) const { return c.open[i]; }
  [[gnu::always_inline]] double Low(int32_t i) const { return c.low[i]; }
  [[gnu::always_inline]] double High(int32_t i) const { return c.high[i]; }
  [[gnu::always_inline]] double Close(int32_t i) const { return c.close[i]; }
  const core::Bar* Ahead() const { return nullptr; }
};

// Calls fn with the record's columns when it has all four, else with its bars.
template <class Fn>
void WithPrices(const ChartRecord& r, Fn&& fn) {
  const PriceColumns& c = r.columns;
  if (c.open && c.low && c.high && c.close) fn(ColumnPrices{c});
  else fn(RowPrices{r.bars});
}

// Calls fn(term, prices) with term(i) the applied price of bar i, computed as PriceOf does.
template <class Fn>
void WithPriceTerm(const ChartRecord& r, int32_t applied, Fn&& fn) {
  WithPrices(r, [&](auto src) {
    switch (applied) {
      case kPriceClose:
        fn(
            [src](int32_t i) __attribute__((always_inline)) { return src.Close(i); }, src);
        break;
      case kPriceOpen:
        fn(
            [src](int32_t i) __attribute__((always_inline)) { return src.Open(i); }, src);
        break;
      case kPriceHigh:
        fn(
            [src](int32_t i) __attribute__((always_inline)) { return src.High(i); }, src);
        break;
      case kPriceLow:
        fn(
            [src](int32_t i) __attribute__((always_inline)) { return src.Low(i); }, src);
        break;
      case kPriceMedian:
        fn(
            [src](int32_t i) __attribute__((always_inline)) { return (src.High(i) + src.Low(i)) / 2; }, src);
        break;
      case kPriceTypical:
        fn(
            [src](int32_t i) __attribute__((always_inline)) { return (src.High(i) + src.Low(i) + src.Close(i)) / 3; },
            src);
        break;
      case kPriceWeighted:
        fn(
            [src](int32_t i)
                __attribute__((always_inline)) { return (src.High(i) + src.Low(i) + src.Close(i) + src.Close(i)) / 4; },
            src);
        break;
      default: fn([](int32_t) { return 0.0; }, src); break;
    }
  });
}

// The record's column of a single-price choice, or null (derived prices, no columns kept).
inline const double* ColumnOf(const ChartRecord& r, int32_t applied) {
  switch (applied) {
    case kPriceClose: return r.columns.close;
    case kPriceOpen: return r.columns.open;
    case kPriceHigh: return r.columns.high;
    case kPriceLow: return r.columns.low;
    default: return nullptr;
  }
}

// out[i] := applied price of bar i for i in [0, n).
inline void FillPrices(const core::Bar* bars, int32_t n, int32_t applied, double* out) {
  int32_t i = 0;
  if (applied == kPriceTypical) {
    // The one price with a true division (the others halve or quarter): two per instruction.
    for (; i + 2 <= n; i += 2) {
      const core::Bar& a = bars[i];
      const core::Bar& b = bars[i + 1];
      DividePair(a.high + a.low + a.close, b.high + b.low + b.close, 3, 3, out[i], out[i + 1]);
    }
  }
  WithAppliedPrice(applied, [&](auto price) {
    for (; i < n; ++i) out[i] = price(bars[i]);
  });
}

// A period out of 1..1000 read from a profile becomes 14.
inline void FixPeriod(int32_t& p) {
  if (p <= 0 || p > 1000) p = 14;
}

}  // namespace fw::inds
