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
  ComputeAo(record.bars, n, ao, Array(2), Array(3));
  avg::WindowSums(ao, 5, 37, n, ac);
  for (int32_t k = 37; k < n; ++k) ac[k] = ao[k] - ac[k] / 5;
  ZeroRange(ac, 0, 37);
}

}  // namespace fw::inds
