// Momentum calculation. A zero older price would give no finite value: that bar has none (0).
#include "inds/Momentum.h"

#include <cmath>

#include "inds/IndicatorUtil.h"

namespace fw::inds {

Momentum::Momentum() {
  UseArrays(1);
  color_ = 0xFF901E;
}

ProfileKeys Momentum::Keys() {
  return {{"color", &color_, nullptr}, {"period", &period_, nullptr}, {"price", &price_, nullptr}};
}

void Momentum::AfterLoad() { FixPeriod(period_); }

bool Momentum::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Momentum*>(&other);
  return o && period_ == o->period_ && price_ == o->price_;
}

void Momentum::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  const int32_t p = period_;
  if (n < 1 || p < 1 || n < p || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  double* out = Array(0);
  const core::Bar* b = record.bars;
  ZeroRange(out, 0, p);
  WithAppliedPrice(price_, [&](auto price) {
    for (int32_t i = p; i < n; ++i) {
      const double v = price(b[i]) * 100 / price(b[i - p]);
      out[i] = std::isfinite(v) ? v : 0.0;
    }
  });
}

}  // namespace fw::inds
