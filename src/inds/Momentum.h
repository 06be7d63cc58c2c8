// Momentum: the applied price as a percentage of the price p bars earlier.
#pragma once

#include "inds/SeparatePane.h"

namespace fw::inds {

class Momentum : public SeparatePane {
 public:
  Momentum();
  const char* ShortName() const override { return "Momentum"; }
  const char* DisplayName() const override { return "Momentum"; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;
  std::string Title() const override;
  int AxisDecimals() const override { return 2; }
  void CursorRows(int32_t b, std::vector<CursorRow>& rows) const override;
  // Bar period_ is the first with a price period_ bars before it, so measuring starts there; the
  // range is 0 to 1 when there is nothing to measure.
  void ComputeRange(const ChartRecord& record) override { SpreadRange(record, period_, 0.0, 1.0); }

  int32_t Price() const { return price_; }
  // Only stores the choice. Draw recalculates on a changed bar count alone, so Calculate must be
  // called for the new price to show.
  void SetPrice(int32_t p) { price_ = p; }

 protected:
  void DrawLevels(PaneDrawer& d, const PaneScale& scale) override;
  void DrawSeries(PaneDrawer& d, const PaneScale& scale) override;
  void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const override;

  ProfileKeys Keys() override;
  void AfterLoad() override;

 private:
  int32_t price_ = 0;
};

}  // namespace fw::inds
