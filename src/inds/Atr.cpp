// ATR calculation.
#include "inds/Atr.h"

#include <algorithm>

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"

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
  tr[0] = b[0].high - b[0].low;
  for (int32_t i = 1; i < n; ++i) {
    const double c = b[i - 1].close;
    tr[i] = std::max(b[i].high, c) - std::min(b[i].low, c);
  }
  avg::Simple(tr, n, p, 0, atr);
  ZeroRange(atr, 0, p - 1);
}

}  // namespace fw::inds
