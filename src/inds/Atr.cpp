// ATR calculation: the true ranges and their running sum in one pass.
#include "inds/Atr.h"

#include <algorithm>

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"
#include "inds/StreamOut.h"

namespace fw::inds {

Atr::Atr() {
  UseArrays(2);
  color_ = 0x32CD32;
}

void Atr::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  const int32_t p = period_;
  if (n < 1 || p < 1 || n < p || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  double* atr = Array(0);
  double* tr = Array(1);
  const core::Bar* b = record.bars;
  const double dp = p;
  const double perTerm = 1 / dp;  // a multiplication in the loop, not a division
  auto trueRange = [b](int32_t i) __attribute__((always_inline)) {
    if (i == 0) return b[0].high - b[0].low;
    const double prevClose = b[i - 1].close;
    return std::max(b[i].high, prevClose) - std::min(b[i].low, prevClose);
  };
  for (int32_t i = 0; i < p; ++i) tr[i] = trueRange(i);
  avg::SlidingSum<decltype(trueRange)> sum(trueRange, p);
  atr[p - 1] = sum.Start(p - 1) / dp;
  StreamPositions<2>({atr, tr}, p, n, b, [&](int32_t i, double* v) __attribute__((always_inline)) {
    const double prevClose = b[i - 1].close;
    const double t = std::max(b[i].high, prevClose) - std::min(b[i].low, prevClose);
    v[1] = t;
    v[0] = sum.Next(i, t) * perTerm;
  });
  ZeroRange(atr, 0, p - 1);
}

}  // namespace fw::inds
