// CCI calculation; arrays: CCI, then the prices and the mean deviations.
#include "inds/Cci.h"

#include <algorithm>

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"
#include "inds/StreamOut.h"

namespace fw::inds {

Cci::Cci() {
  UseArrays(1, 2);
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
  const core::Bar* bars = record.bars;
  const double dp = p;
  const double perTerm = 1 / dp;  // multiplications in the loops, not divisions
  const double deviationScale = 0.015 / dp;
  double lo = 1000.0;
  double hi = -1000.0;
  // By blocks that start at re-seed positions of the sums: the prices of a block first (they
  // stay in the cache), their averages, then the deviations of a whole block at once.
  constexpr int32_t kBlock = 1024;
  static_assert(avg::kReseedEvery % kBlock == 0);
  double mean[kBlock];
  double dev[kBlock];
  auto at = [price](int32_t j) __attribute__((always_inline)) { return price[j]; };
  avg::SlidingSum<decltype(at)> sum(at, p);
  WithAppliedPrice(price_, [&](auto priceOf) {
    for (int32_t c = 0; c < n; c += kBlock) {
      const int32_t e = std::min(n, c + kBlock);
      for (int32_t i = c; i < e; ++i) {
        price[i] = priceOf(bars[i]);
      }
      const int32_t from = std::max(c, p - 1);
      if (from >= e) continue;
      mean[0] = sum.Start(from) / dp;
      for (int32_t i = from + 1; i < e; ++i) mean[i - from] = sum.Next(i) * perTerm;
      avg::DeviationSums(price, mean, p, from, e, dev);
      StreamPositions<2>({cci, md}, from, e, nullptr, [&](int32_t k, double* v) __attribute__((always_inline)) {
        const double d = dev[k - from] * deviationScale;
        const double x = d == 0 ? 0.0 : (price[k] - mean[k - from]) / d;
        lo = MinOf(lo, x);
        hi = MaxOf(hi, x);
        v[0] = x;
        v[1] = d;
      });
    }
  });
  ZeroRange(cci, 0, p - 1);
  ZeroRange(md, 0, p - 1);
  bottom_ = lo;
  top_ = hi;
}

}  // namespace fw::inds
