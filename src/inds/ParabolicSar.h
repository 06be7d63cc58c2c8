// The Parabolic SAR overlay: a stop that trails the trend and flips when the price crosses it.
#pragma once

#include <string>

#include "inds/Indicator.h"

namespace fw::inds {

// Computes one stop per bar into array 0 and draws the positive ones as dots over the prices. Bars
// before the first clear direction hold zero and so show no dot. Setting the step or maximum only
// stores it; the stops follow at the next Calculate.
class ParabolicSar : public Indicator {
 public:
  ParabolicSar();
  int LabelRows() const override { return 2; }
  void SetLabelRow(int row) override { labelRow_ = row; }
  const char* ShortName() const override { return "Parabolic SAR"; }
  const char* DisplayName() const override { return "Parabolic SAR"; }
  PaneKind Kind() const override { return PaneKind::Overlay; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;
  void DrawCursorValues(Canvas& canvas, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t y) override;

  double Step() const { return step_; }
  double Maximum() const { return maximum_; }
  int LabelRow() const { return labelRow_; }
  // "SAR(0.02,0.20)": step and maximum.
  std::string Label() const;
  std::string DataName() const override { return Label(); }
  void SetStep(double s) { step_ = s; }
  void SetMaximum(double m) { maximum_ = m; }

 protected:
  void DrawPane(Canvas& canvas, const ChartColors& colours, ChartRecord& record) override;
  ProfileKeys Keys() override;

 private:
  // Acceleration starts here and grows by this much at a new extreme unless the sum would pass
  // maximum_: 0.05 with maximum 0.12 stops at 0.10.
  double step_ = 0.02;
  double maximum_ = 0.2;
  int labelRow_ = 0;
};

}  // namespace fw::inds
