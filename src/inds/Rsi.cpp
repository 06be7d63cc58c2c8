// RSI calculation: gains and losses averaged with a period that grows from 1 to p.
#include "inds/Rsi.h"

#include <algorithm>

#include "inds/IndicatorUtil.h"

namespace fw::inds {

Rsi::Rsi() {
  UseArrays(2);
  color_ = 0x71B33C;
  color2_ = 0xFFFFFF;
  bottom_ = 0;
  top_ = 100;
}

ProfileKeys Rsi::Keys() {
  return {{"period", &period_, nullptr},
          {"period2", &period2_, nullptr},
          {"color", &color_, nullptr},
          {"color2", &color2_, nullptr},
          {"price", &price_, nullptr}};
}

bool Rsi::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Rsi*>(&other);
  return o && period_ == o->period_ && period2_ == o->period2_ && price_ == o->price_;
}

namespace {
template <class Price>
void RsiLine(const core::Bar* b, int32_t n, int32_t p, Price price, double* out) {
  double g = 0;
  double lo = 0;
  double prev = price(b[0]);
  for (int32_t i = 1; i < n; ++i) {
    const double m = std::min(i, p);
    const double cur = price(b[i]);
    const double d = cur - prev;
    prev = cur;
    const double gain = d > 0 ? d : 0.0;
    const double loss = d <= 0 ? -d : 0.0;
    g = (g * (m - 1) + gain) / m;
    lo = (lo * (m - 1) + loss) / m;
    const double rs = lo != 0 ? g / lo : 100.0;
    out[i] = 100 * rs / (1 + rs);
  }
  ZeroRange(out, 0, std::min(p, n));
}
}  // namespace

void Rsi::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  if (n < 1 || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  double* first = Array(0);
  double* second = Array(1);
  const int32_t p1 = period_;
  const int32_t p2 = period2_;
  const core::Bar* b = record.bars;
  // A period of 0 or less would divide by zero: such a line has no values.
  if (p1 <= 0 || p1 >= n) ZeroRange(first, 0, n);
  if (p2 <= 0 || p2 >= n) ZeroRange(second, 0, n);
  WithAppliedPrice(price_, [&](auto price) {
    if (p1 > 0 && p1 < n) RsiLine(b, n, p1, price, first);
    if (p2 > 0 && p2 < n) RsiLine(b, n, p2, price, second);
  });
}

}  // namespace fw::inds
