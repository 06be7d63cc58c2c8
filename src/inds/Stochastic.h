// The Stochastic Oscillator: where the close stands in the recent high-low range (%K, slowed),
// with an average of it (%D).
#pragma once

#include "inds/SeparatePane.h"
#include "inds/SlidingExtremes.h"

namespace fw::inds {

// Like the other separate panes it supplies only values, levels, series and labels; the base
// decides when each is drawn. The setters just store their numbers, so values already calculated
// stay as they are until Calculate runs again.
class Stochastic : public SeparatePane {
 public:
  Stochastic();
  const char* ShortName() const override { return "Stochastic Oscillator"; }
  const char* DisplayName() const override { return "Stochastic Oscillator"; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;
  std::string Title() const override;
  int AxisDecimals() const override { return 2; }
  void CursorRows(int32_t b, std::vector<CursorRow>& rows) const override;

  int32_t KPeriod() const { return kPeriod_; }
  int32_t DPeriod() const { return dPeriod_; }
  int32_t Slowing() const { return slowing_; }
  int32_t PriceField() const { return priceField_; }
  int32_t Method() const { return method_; }
  // The order is %K, %D, slowing; three plain integers in the wrong order would compile unnoticed.
  void SetPeriods(int32_t k, int32_t d, int32_t slowing) {
    kPeriod_ = k;
    dPeriod_ = d;
    slowing_ = slowing;
  }
  void SetPriceField(int32_t f) { priceField_ = f; }
  void SetMethod(int32_t m) { method_ = m; }

 protected:
  void DrawLevels(PaneDrawer& d, const PaneScale& scale) override;
  void DrawSeries(PaneDrawer& d, const PaneScale& scale) override;
  void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const override;

  ProfileKeys Keys() override;

 private:
  int32_t kPeriod_ = 5;
  int32_t dPeriod_ = 3;
  int32_t slowing_ = 3;
  int32_t priceField_ = 0;
  int32_t method_ = 0;
  // Its buffer lives as long as this object and takes four doubles per bar of window width, 20 for
  // a width of 5. Run overwrites it, so two runs on one object must not overlap.
  SlidingExtremes window_;
};

}  // namespace fw::inds
