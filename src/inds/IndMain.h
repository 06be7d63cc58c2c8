// The price pane: bars, candles or line with its price axis. Its range follows the visible bars.
#pragma once

#include "inds/Indicator.h"

namespace fw::inds {

class IndMain : public Indicator {
 public:
  int LabelRows() const override { return 5; }
  const char* ShortName() const override { return "IndMain"; }
  const char* DisplayName() const override { return "Indicator"; }
  PaneKind Kind() const override { return PaneKind::Price; }
  void ComputeRange(const ChartRecord& record) override;
};

}  // namespace fw::inds
