// Williams %R: where the close stands below the highest high of the period, in percent.
#pragma once

#include "inds/SeparatePane.h"
#include "inds/SlidingExtremes.h"

namespace fw::inds {

class WilliamsR : public SeparatePane {
 public:
  WilliamsR();
  const char* ShortName() const override { return "Williams %R"; }
  const char* DisplayName() const override { return "Williams %R"; }
  void Calculate(const ChartRecord& record) override;
  std::string Title() const override;
  int AxisDecimals() const override { return 2; }
  void CursorRows(int32_t b, std::vector<CursorRow>& rows) const override;

 protected:
  void DrawLevels(PaneDrawer& d, const PaneScale& scale) override;
  void DrawSeries(PaneDrawer& d, const PaneScale& scale) override;
  void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const override;

 private:
  SlidingExtremes window_;
};

}  // namespace fw::inds
