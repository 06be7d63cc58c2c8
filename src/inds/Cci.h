// The Commodity Channel Index: distance of the price from its simple average in units of the
// mean deviation. Its range is set by the calculation from all bars.
#pragma once

#include "inds/SeparatePane.h"

namespace fw::inds {

class Cci : public SeparatePane {
 public:
  Cci();
  const char* ShortName() const override { return "CCI"; }
  const char* DisplayName() const override { return "Commodity Channel Index"; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;
  std::string Title() const override;
  int AxisDecimals() const override { return 2; }
  void CursorRows(int32_t b, std::vector<CursorRow>& rows) const override;

  int32_t Price() const { return price_; }
  void SetPrice(int32_t p) { price_ = p; }

 protected:
  void DrawLevels(PaneDrawer& d, const PaneScale& scale) override;
  void DrawSeries(PaneDrawer& d, const PaneScale& scale) override;
  void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const override;

  ProfileKeys Keys() override;
  void AfterLoad() override;

 private:
  int32_t price_ = kTypicalPrice;
  static constexpr int32_t kTypicalPrice = 5;
};

}  // namespace fw::inds
