// The Awesome Oscillator (AO): 5-bar minus 34-bar simple average of the median price.
#pragma once

#include "inds/Indicator.h"

namespace fw::inds {

class AwesomeOscillator : public Indicator {
 public:
  AwesomeOscillator();
  const char* ShortName() const override { return "AO"; }
  const char* DisplayName() const override { return "Awesome Oscillator"; }
  PaneKind Kind() const override { return PaneKind::Separate; }
  void Calculate(const ChartRecord& record) override;
  void ComputeRange(const ChartRecord& record) override { SpreadRange(record, 0, -1.0, 1.0); }

 protected:
  ProfileKeys Keys() override;
};

// AO(i) for positions [from, n) (from the medians; positions below 33 := 0), given the medians
// of the bars before `from`. `median` and `slow` are work arrays of n values.
void ComputeAo(const core::Bar* bars, int32_t n, double* ao, double* median, double* slow, int32_t from = 0);

}  // namespace fw::inds
