// The Accelerator Oscillator (AC): AO minus its own 5-bar simple average.
#pragma once

#include "inds/SeparatePane.h"

namespace fw::inds {

// A pane of its own with a histogram around a zero line. Calculate fills two arrays, and drawing,
// cursor rows and the vertical range all use array 0; array 1 is working data kept beside it.
class AcceleratorOscillator : public SeparatePane {
 public:
  AcceleratorOscillator();
  const char* ShortName() const override { return "AC"; }
  const char* DisplayName() const override { return "Accelerator Oscillator"; }
  void Calculate(const ChartRecord& record) override;
  std::string Title() const override;
  void CursorRows(int32_t b, std::vector<CursorRow>& rows) const override;
  // Passes array 0, so the AO values do not widen the scale.
  void ComputeRange(const ChartRecord& record) override { SpreadRange(record, 0, -1.0, 1.0); }

 protected:
  ProfileKeys Keys() override;
  void DrawLevels(PaneDrawer& d, const PaneScale& scale) override;
  void DrawSeries(PaneDrawer& d, const PaneScale& scale) override;
  void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const override;
};

}  // namespace fw::inds
