// The price pane: bars, candles or line with day separators and volumes, over its frame and grid
// (PaintPaneGrid, PaintPriceGrid) and beside its axis and bid tag (PaintPriceAxis), which draw
// from the range it puts in the record. Its range follows the visible bars.
#pragma once

#include "inds/Indicator.h"

namespace fw::inds {

class PaneDrawer;
class PaneScale;

class IndMain : public Indicator {
 public:
  IndMain() { UseArrays(0); }
  int LabelRows() const override { return 5; }
  const char* ShortName() const override { return "IndMain"; }
  const char* DisplayName() const override { return "Indicator"; }
  PaneKind Kind() const override { return PaneKind::Price; }
  void ComputeRange(const ChartRecord& record) override;
  // Its frame, vertical grid and price grid, from the range it puts in the record.
  void DrawGrid(Canvas& canvas, const ChartColors& colours, ChartRecord& record) override;
  void DrawCursorValues(Canvas& canvas, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t y) override;
  // The value at row y of the price rectangle (above the volume strip).
  bool ValueAtY(const ChartRecord& record, int32_t y, std::string& text) const override;
  // The pane less the volume strip when volumes are on: where prices stand.
  PaneRect PriceRect(const ChartRecord& record) const;

 protected:
  void DrawPane(Canvas& canvas, const ChartColors& colours, ChartRecord& record) override;

 private:
  int32_t VolumeStrip() const;
  // The range of the visible bars, and the record's price pane and range from it.
  void PlaceInRecord(ChartRecord& record);
  void DaySeparators(PaneDrawer& d);
  void Bars(PaneDrawer& d, const PaneScale& scale);
  void Volumes(PaneDrawer& d);
};

}  // namespace fw::inds
