// The Average True Range: simple average of the true range, which it keeps as its second array.
#pragma once

#include "inds/Indicator.h"

namespace fw::inds {

class Atr : public Indicator {
 public:
  Atr();
  const char* ShortName() const override { return "ATR"; }
  const char* DisplayName() const override { return "Average True Range"; }
  PaneKind Kind() const override { return PaneKind::Separate; }
  void Calculate(const ChartRecord& record) override;
  void ComputeRange(const ChartRecord& record) override { SpreadRange(record, 0, 0.0, 1.0); }
};

}  // namespace fw::inds
