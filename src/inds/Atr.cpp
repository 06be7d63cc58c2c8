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
  for (int32_t c = 0; c < n; c += kChunk) {
    const int32_t e = std::min(n, c + kChunk);
    for (int32_t i = std::max(c, 1); i < e; ++i) {
      const double prevClose = b[i - 1].close;
      tr[i] = std::max(b[i].high, prevClose) - std::min(b[i].low, prevClose);
    }
    avg::Simple(tr, e, p, c, atr);
  }
  ZeroRange(atr, 0, p - 1);
}

}  // namespace fw::inds
