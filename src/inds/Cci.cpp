// CCI calculation; arrays: CCI, then the prices, the mean deviations and the averages.
#include "inds/Cci.h"

#include <algorithm>

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"

namespace fw::inds {

Cci::Cci() {
  UseArrays(1, 3);
  color_ = 0xAAB220;
}

ProfileKeys Cci::Keys() {
  return {{"color", &color_, nullptr}, {"period", &period_, nullptr}, {"price", &price_, nullptr}};
}

void Cci::AfterLoad() { FixPeriod(period_); }

bool Cci::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Cci*>(&other);
  return o && period_ == o->period_ && price_ == o->price_;
}

void Cci::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  const int32_t p = period_;
  if (n < 1 || p < 1 || n < p || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  double* cci = Array(0);
  double* price = Array(1);
  double* md = Array(2);
  double* sma = Array(3);
  const double dp = p;
  double lo = 1000.0;
  double hi = -1000.0;
  for (int32_t c = 0; c < n; c += kChunk) {
    const int32_t e = std::min(n, c + kChunk);
    FillPrices(record.bars + c, e - c, price_, price + c);
    const int32_t from = std::max(c, p - 1);
    if (from >= e) continue;
    avg::Simple(price, e, p, from, sma);
    avg::DeviationSums(price, sma, p, from, e, md);
    for (int32_t k = from; k < e; ++k) {
      md[k] = 0.015 * md[k] / dp;
      const double v = md[k] == 0 ? 0.0 : (price[k] - sma[k]) / md[k];
      cci[k] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  ZeroRange(cci, 0, p - 1);
  ZeroRange(md, 0, p - 1);
  ZeroRange(sma, 0, p - 1);
  bottom_ = lo;
  top_ = hi;
}

}  // namespace fw::inds
