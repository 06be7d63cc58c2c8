/*
 * Copies bar prices into four parallel arrays and lends a chart record pointers to them when the
 * counts match.
 */
#include "inds/BarColumns.h"

#include <algorithm>

namespace fw::inds {

void BarColumns::Update(const core::Bar* bars, int32_t n, int32_t from) {
  if (!bars || n < 0) n = 0;
  // Clamped before the resize, while Count is still the old size: holding 100 entries, a start of
  // 105 becomes 100, leaving no gap.
  from = std::clamp(from, 0, std::min(n, Count()));
  for (auto* c : {&open_, &low_, &high_, &close_}) c->resize(size_t(n));
  for (int32_t i = from; i < n; ++i) {
    const core::Bar& b = bars[i];
    open_[size_t(i)] = b.open;
    low_[size_t(i)] = b.low;
    high_[size_t(i)] = b.high;
    close_[size_t(i)] = b.close;
  }
}

void BarColumns::AttachTo(ChartRecord& record) const {
  record.columns = {};
  if (!record.bars || record.barCount <= 0 || record.barCount != Count()) return;
  record.columns = {open_.data(), low_.data(), high_.data(), close_.data()};
}

}  // namespace fw::inds
