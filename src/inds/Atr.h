// The Average True Range: simple average of the true range, which it keeps as its second array.
#pragma once

#include "inds/SeparatePane.h"

namespace fw::inds {

class Atr : public SeparatePane {
 public:
  Atr();
  const char* ShortName() const override { return "ATR"; }
  const char* DisplayName() const override { return "Average True Range"; }
  void Calculate(const ChartRecord& record) override;
  std::string Title() const override;
  void CursorRows(int32_t b, std::vector<CursorRow>& rows) const override;
  void ComputeRange(const ChartRecord& record) override { SpreadRange(record, 0, 0.0, 1.0); }

 protected:
  void DrawLevels(PaneDrawer& d, const PaneScale& scale) override;
  void DrawSeries(PaneDrawer& d, const PaneScale& scale) override;
  void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const override;
};

}  // namespace fw::inds
