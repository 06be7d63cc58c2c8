// MACD: fast minus slow exponential average of an applied price, with a simple-average signal.
#pragma once

#include <vector>

#include "inds/SeparatePane.h"

namespace fw::inds {

// Subtracts a slow exponential average from a fast one and averages the result over the signal
// period. Calculate fills both arrays in one pass and blanks the warm-up bars; drawing then reads
// those arrays. With 12, 26 and 9 the difference starts at bar 25 and the signal at bar 35 (26 +
// 9).
class Macd : public SeparatePane {
 public:
  Macd();
  const char* ShortName() const override { return "MACD"; }
  const char* DisplayName() const override { return "Moving Average Conv/Div"; }
  bool SameAs(const Indicator& other) const override;
  void Calculate(const ChartRecord& record) override;
  std::string Title() const override;
  void CursorRows(int32_t b, std::vector<CursorRow>& rows) const override;
  void ComputeRange(const ChartRecord& record) override;

  int32_t Fast() const { return fast_; }
  int32_t Slow() const { return slow_; }
  int32_t Signal() const { return signal_; }
  int32_t Price() const { return price_; }
  // Stores without checking; Calculate yields no values when one of them is below 1.
  void SetPeriods(int32_t fast, int32_t slow, int32_t signal) {
    fast_ = fast;
    slow_ = slow;
    signal_ = signal;
  }
  void SetPrice(int32_t p) { price_ = p; }

 protected:
  void DrawLevels(PaneDrawer& d, const PaneScale& scale) override;
  void DrawSeries(PaneDrawer& d, const PaneScale& scale) override;
  void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const override;
  const char* CursorColumn() const override { return " V: "; }
  bool RightAlignedLabels() const override { return true; }

  ProfileKeys Keys() override;

 private:
  int32_t fast_ = 12;
  int32_t slow_ = 26;
  int32_t signal_ = 9;
  int32_t price_ = 0;
  // Calculate makes it a power of two above the signal period, at least 16, so that a mask can
  // wrap the index.
  std::vector<double> recent_;  // the newest MACD values, a ring that holds a signal window
};

}  // namespace fw::inds
