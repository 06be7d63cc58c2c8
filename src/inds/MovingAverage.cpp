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
  double smoothedSum = 0;
  for (int32_t b = 0; b < n; b += kChunk) {
    const int32_t e = std::min(n, b + kChunk);
    FillPrices(record.bars + b, e - b, price_, x + b);
    switch (method_) {
      case kMaSimple: avg::Simple(x, e, p, b, out); break;
      case kMaExponential: avg::Exponential(x, e, p, b, out); break;
      case kMaSmoothed:
        if (b <= p - 1 && p - 1 < e) smoothedSum = avg::Smoothed(x, e, p, p - 1, out);
        else if (b > p - 1) smoothedSum = avg::SmoothedContinue(x, e, p, b, smoothedSum, out);
        break;
      case kMaLinearWeighted: avg::LinearWeighted(x, e, p, b, out); break;
      default: break;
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
