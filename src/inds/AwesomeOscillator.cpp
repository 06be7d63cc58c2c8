// AO calculation.
#include "inds/AwesomeOscillator.h"

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"

namespace fw::inds {

AwesomeOscillator::AwesomeOscillator() {
  UseArrays(1, 2);  // work: the medians and the 34-bar sums
  color_ = 0x008000;
  color2_ = 0x0000FF;
}

ProfileKeys AwesomeOscillator::Keys() { return {{"colorup", &color_, nullptr}, {"colordown", &color2_, nullptr}}; }

void ComputeAo(const core::Bar* bars, int32_t n, double* ao, double* median, double* slow, int32_t from) {
  for (int32_t b = from; b < n; b += kChunk) {
    const int32_t e = std::min(n, b + kChunk);
    FillPrices(bars + b, e - b, kPriceMedian, median + b);
    const int32_t start = std::max(b, 33);
    if (start >= e) continue;
    avg::WindowSums(median, 5, start, e, ao);
    avg::WindowSums(median, 34, start, e, slow);
    for (int32_t i = start; i < e; ++i) ao[i] = ao[i] / 5 - slow[i] / 34;
  }
  ZeroRange(ao, from, std::min(33, n));
}

void AwesomeOscillator::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  if (n < 34 || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  ComputeAo(record.bars, n, Array(0), Array(1), Array(2));
}

}  // namespace fw::inds
