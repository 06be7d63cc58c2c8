// The Accelerator Oscillator (AC): AO minus its own 5-bar simple average.
#pragma once

#include "inds/Indicator.h"

namespace fw::inds {

class AcceleratorOscillator : public Indicator {
 public:
  AcceleratorOscillator();
  const char* ShortName() const override { return "AC"; }
  const char* DisplayName() const override { return "Accelerator Oscillator"; }
  PaneKind Kind() const override { return PaneKind::Separate; }
  void Calculate(const ChartRecord& record) override;
  void ComputeRange(const ChartRecord& record) override { SpreadRange(record, 0, -1.0, 1.0); }

 protected:
  ProfileKeys Keys() override;
};

}  // namespace fw::inds
