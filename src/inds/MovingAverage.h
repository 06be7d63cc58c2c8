// The Moving Average overlay: one of the four averages of an applied price, shifted left or right.
#pragma once

#include <string>

#include "inds/Indicator.h"

namespace fw::inds {

// Calculate fills one array with the average already shifted, so drawing and the data window read
// index i as bar i without applying the shift again.
class MovingAverage : public Indicator {
 public:
  MovingAverage();
  int LabelRows() const override { return 2; }
  // The row given here places both the title and the cursor value.
  void SetLabelRow(int row) override { labelRow_ = row; }
  const char* ShortName() const override { return "Moving Average"; }
  const char* DisplayName() const override { return "Moving Average"; }
  PaneKind Kind() const override { return PaneKind::Overlay; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;
  void DrawCursorValues(Canvas& canvas, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t y) override;

  int32_t Method() const { return method_; }
  int32_t Shift() const { return shift_; }
  int32_t Price() const { return price_; }
  int LabelRow() const { return labelRow_; }
  // "SMA(21,0)": the method, period and shift.
  std::string Label() const;
  // Replaces the base's name and period, so the data window also tells averages apart by method
  // and shift.
  std::string DataName() const override { return Label(); }
  // This and the next two setters only store; call Calculate afterwards, as Draw notices just a
  // changed bar count.
  void SetMethod(int32_t m) { method_ = m; }
  void SetShift(int32_t s) { shift_ = s; }
  void SetPrice(int32_t p) { price_ = p; }

 protected:
  void DrawPane(Canvas& canvas, const ChartColors& colours, ChartRecord& record) override;
  ProfileKeys Keys() override;
  void AfterLoad() override;

 private:
  int32_t method_ = 0;
  // In bars: positive moves the line to later bars, negative to earlier ones.
  int32_t shift_ = 0;
  int32_t price_ = 0;
  int labelRow_ = 0;
};

}  // namespace fw::inds
