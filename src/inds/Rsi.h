// The Relative Strength Index, with an optional second line of another period.
#pragma once

#include "inds/SeparatePane.h"

namespace fw::inds {

// DrawPane of the base is final and calls DrawLevels, DrawSeries and AxisLabels in that order, so
// the overrides here need no frame, clip or title code.
class Rsi : public SeparatePane {
 public:
  Rsi();
  const char* ShortName() const override { return "RSI"; }
  const char* DisplayName() const override { return "Relative Strength Index"; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;
  std::string Title() const override;
  // Decimals of the base forwards to this, so it replaces the default of 4.
  int AxisDecimals() const override { return 2; }
  void CursorRows(int32_t b, std::vector<CursorRow>& rows) const override;

  int32_t Price() const { return price_; }
  // Stores the number as given and recalculates nothing.
  void SetPrice(int32_t p) { price_ = p; }

 protected:
  void DrawLevels(PaneDrawer& d, const PaneScale& scale) override;
  void DrawSeries(PaneDrawer& d, const PaneScale& scale) override;
  void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const override;

  ProfileKeys Keys() override;

 private:
  int32_t price_ = 0;
};

}  // namespace fw::inds
