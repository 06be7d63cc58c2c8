// MACD calculation.
#include "inds/Macd.h"

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"

namespace fw::inds {

Macd::Macd() {
  UseArrays(2);
  color_ = 0xC0C0C0;
}

ProfileKeys Macd::Keys() {
  return {{"color", &color_, nullptr},
          {"fastma", &fast_, nullptr},
          {"slowma", &slow_, nullptr},
          {"macdma", &signal_, nullptr},
          {"price", &price_, nullptr}};
}

bool Macd::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Macd*>(&other);
  return o && fast_ == o->fast_ && slow_ == o->slow_ && signal_ == o->signal_ && price_ == o->price_;
}

void Macd::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  if (n < 1 || fast_ < 1 || slow_ < 1 || signal_ < 1 || n < signal_ || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  double* macd = Array(0);
  double* signal = Array(1);
  const double kf = 2.0 / (fast_ + 1);
  const double ks = 2.0 / (slow_ + 1);
  const double kf1 = 1 - kf;
  const double ks1 = 1 - ks;
  const core::Bar* b = record.bars;
  WithAppliedPrice(price_, [&](auto price) {
    double ef = price(b[0]);
    double es = ef;
    macd[0] = ef - es;
    for (int32_t i = 1; i < n; ++i) {
      const double p = price(b[i]);
      ef = p * kf + ef * kf1;
      es = p * ks + es * ks1;
      macd[i] = ef - es;
    }
  });
  ZeroRange(macd, 0, std::min(n, slow_ - 1));
  const int64_t firstSignal = int64_t(slow_) + signal_;
  ZeroRange(signal, 0, int32_t(std::min<int64_t>(n, firstSignal)));
  if (firstSignal < n) avg::Simple(macd, n, signal_, int32_t(firstSignal), signal);
}

void Macd::ComputeRange(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  if (n < fast_ || n < slow_ || n < signal_) {
    bottom_ = -1.0;
    top_ = 1.0;
    return;
  }
  SpreadRange(record, 0, -1.0, 1.0);
}

}  // namespace fw::inds
