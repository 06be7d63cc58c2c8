// ADX calculation in one pass: directional movement, the two smoothed lines and their spread.
#include "inds/Adx.h"

#include <algorithm>
#include <cmath>

#include "inds/IndicatorUtil.h"
#include "inds/StreamOut.h"

namespace fw::inds {

Adx::Adx() {
  UseArrays(3);
  color_ = 0x8E8E38;
  color2_ = 0x008B8B;
  bottom_ = 0;
  top_ = 100;
}

ProfileKeys Adx::Keys() {
  return {{"period", &period_, nullptr},
          {"color", &color_, nullptr},
          {"color2", &color2_, nullptr},
          {"color3", &color3_, nullptr},
          {"price", &price_, nullptr}};
}

void Adx::AfterLoad() { FixPeriod(period_); }

bool Adx::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Adx*>(&other);
  return o && period_ == o->period_ && price_ == o->price_;
}

void Adx::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  const int32_t p = period_;
  if (n < 1 || p <= 0 || n < p || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  double* adx = Array(0);
  double* plus = Array(1);
  double* minus = Array(2);
  const core::Bar* b = record.bars;
  const double k = 2.0 / (p + 1);
  const double k1 = 1 - k;
  WithAppliedPrice(price_, [&](auto price) {
    double pd = 0;
    double md = 0;
    // Advances both lines to bar i. Negative moves count as 0; of the two, only the larger one
    // stays, and neither when they are equal (max and selections without branches: on price data
    // branches would mispredict). One of up and down is 0, so 100·(up + down)/TR is the
    // directional index of the other: one division for both.
    auto step = [&](int32_t i) __attribute__((always_inline)) {
      const double rise = MaxOf(b[i].high - b[i - 1].high, 0.0);
      const double fall = MaxOf(b[i - 1].low - b[i].low, 0.0);
      const double up = IfGreater(rise, fall, rise, 0.0);
      const double down = IfGreater(fall, rise, fall, 0.0);
      const double prev = price(b[i - 1]);
      const double tr =
          MaxOf(MaxOf(std::fabs(b[i].high - b[i].low), std::fabs(b[i].high - prev)), std::fabs(b[i].low - prev));
      const double moved = 100 * (up + down) / tr;
      const double pdi = IfNonZero(tr, IfNonZero(up, moved));
      const double mdi = IfNonZero(tr, IfNonZero(down, moved));
      pd = pdi * k + pd * k1;
      md = mdi * k + md * k1;
    };
    for (int32_t i = 1; i < p; ++i) step(i);
    double a = 0;
    StreamPositions<3>({adx, plus, minus}, std::max(p, 1), n, b, [&](int32_t i, double* v) __attribute__((always_inline)) {
      step(i);
      const double sum = std::fabs(pd + md);
      const double dx = IfNonZero(sum, 100 * std::fabs(pd - md) / sum);
      a = dx * k + a * k1;
      v[0] = a;
      v[1] = pd;
      v[2] = md;
    });
  });
  ZeroRange(plus, 0, p);
  ZeroRange(minus, 0, p);
  ZeroRange(adx, 0, p);
  if (n >= 2 * int64_t(p)) ZeroRange(adx, 0, 2 * p);
}

void Adx::ComputeRange(const ChartRecord& record) {
  bottom_ = 0;
  top_ = 100;
  const int32_t n = BarsOf(record);
  int32_t first = 0;
  int32_t end = 0;
  if (record.firstVisible < 0 || n < 2 * int64_t(period_) || ValidCount() <= 0 || !rect_.HasArea() ||
      !VisibleRange(record, first, end))
    return;
  end = std::min(end, ValidCount());
  if (first >= end) return;
  double hi = Values(0)[first];
  double lo = hi;
  for (int a = 0; a < 3; ++a) {
    const double* v = Values(a);
    for (int32_t i = first; i < end; ++i) {
      hi = std::max(hi, v[i]);
      lo = std::min(lo, v[i]);
    }
  }
  const int64_t bottom = int64_t(lo) - 2;
  const int64_t top = int64_t(hi) + 2;
  bottom_ = bottom < 1 ? 0.0 : double(bottom);
  top_ = top > 99 ? 100.0 : double(top);
}

}  // namespace fw::inds
