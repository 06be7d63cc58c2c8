// AC calculation: the second array keeps the AO it is built from.
#include "inds/AcceleratorOscillator.h"

#include "inds/Averages.h"
#include "inds/AwesomeOscillator.h"
#include "inds/IndicatorUtil.h"

namespace fw::inds {

AcceleratorOscillator::AcceleratorOscillator() {
  UseArrays(2, 2);  // work: the medians and the 34-bar sums
  color_ = 0x008000;
  color2_ = 0x0000FF;
}

ProfileKeys AcceleratorOscillator::Keys() {
  return {{"colorup", &color_, nullptr}, {"colordown", &color2_, nullptr}};
}

void AcceleratorOscillator::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  if (n < 38 || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  double* ac = Array(0);
  double* ao = Array(1);
  for (int32_t b = 0; b < n; b += kChunk) {
    const int32_t e = std::min(n, b + kChunk);
    ComputeAo(record.bars, e, ao, Array(2), Array(3), b);
    const int32_t from = std::max(b, 37);
    if (from >= e) continue;
    avg::WindowSums(ao, 5, from, e, ac);
    for (int32_t k = from; k < e; ++k) ac[k] = ao[k] - ac[k] / 5;
  }
  ZeroRange(ac, 0, 37);
}

}  // namespace fw::inds
