// Williams %R: where the close stands below the highest high of the period, in percent.
#pragma once

#include "inds/Indicator.h"
#include "inds/SlidingExtremes.h"

namespace fw::inds {

class WilliamsR : public Indicator {
 public:
  WilliamsR();
  const char* ShortName() const override { return "Williams %R"; }
  const char* DisplayName() const override { return "Williams %R"; }
  PaneKind Kind() const override { return PaneKind::Separate; }
  void Calculate(const ChartRecord& record) override;

 private:
  SlidingExtremes window_;
};

}  // namespace fw::inds
