// Moving Average calculation.
#include "inds/MovingAverage.h"

#include <cstring>

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"
#include "inds/MaMethod.h"

namespace fw::inds {

MovingAverage::MovingAverage() {
  UseArrays(1, 1);  // work array: the applied prices
  period_ = 21;
  color_ = 0x0000FF;
}

ProfileKeys MovingAverage::Keys() {
  return {{"color", &color_, nullptr},
          {"period", &period_, nullptr},
          {"method", &method_, nullptr},
          {"shift", &shift_, nullptr},
          {"price", &price_, nullptr}};
}

void MovingAverage::AfterLoad() { FixPeriod(period_); }

bool MovingAverage::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const MovingAverage*>(&other);
  return o && period_ == o->period_ && shift_ == o->shift_ && method_ == o->method_ && price_ == o->price_;
}

void MovingAverage::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  const int32_t p = period_;
  if (n <= 0 || p < 1 || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  double* out = Array(0);
  double* x = Array(1);
  const int32_t warm = std::min(p - 1, n);
  if (method_ < kMaSimple || method_ > kMaLinearWeighted) ZeroRange(out, 0, n);
  const core::Bar* bars = record.bars;
  if (method_ == kMaExponential || method_ == kMaSmoothed) {
    // Recursive averages: one pass straight over the bars, the chain of values in a register.
    const double dp = p;
    const double k = 2.0 / (p + 1);
    const double k1 = 1 - k;
    const bool exponential = method_ == kMaExponential;
    WithAppliedPrice(price_, [&](auto price) {
      if (exponential) {
        double prev = price(bars[0]);
        out[0] = prev;
        for (int32_t i = 1; i < n; ++i) {
          prev = price(bars[i]) * k + prev * k1;
          out[i] = prev;
        }
      } else if (n >= p) {
        double sum = 0;
        for (int32_t i = 0; i < p; ++i) sum += price(bars[i]);
        double prev = sum / dp;
        out[p - 1] = prev;
        for (int32_t i = p; i < n; ++i) {
          sum = sum - prev + price(bars[i]);
          prev = sum / dp;
          out[i] = prev;
        }
      }
    });
  } else {
    for (int32_t b = 0; b < n; b += kChunk) {
      const int32_t e = std::min(n, b + kChunk);
      FillPrices(bars + b, e - b, price_, x + b);
      if (method_ == kMaSimple) avg::Simple(x, e, p, b, out);
      else if (method_ == kMaLinearWeighted) avg::LinearWeighted(x, e, p, b, out);
    }
  }
  ZeroRange(out, 0, warm);

  const int32_t s = shift_;
  if (s > 0) {
    if (s < n) std::memmove(out + s, out, size_t(n - s) * sizeof(double));
    ZeroRange(out, 0, std::min(s, n));
  } else if (s < 0) {
    const int64_t t = -int64_t(s);
    if (t < n) std::memmove(out, out + t, size_t(n - t) * sizeof(double));
    ZeroRange(out, int32_t(std::max<int64_t>(n - t, 0)), n);
  }
}

}  // namespace fw::inds
