// The base of the indicators with a pane of their own below the prices: frame, grid, clip,
// axis with its ticks, title and cursor rows are drawn here the same way for every kind; a kind
// gives its levels, series, axis labels, title and the values of a bar.
#pragma once

#include <string>
#include <vector>

#include "inds/Indicator.h"
#include "inds/PaneDraw.h"

namespace fw::inds {

// The dashed red of signal and %D lines.
inline constexpr uint32_t kSignalColour = 0x0000FF;

class SeparatePane : public Indicator {
 public:
  PaneKind Kind() const override { return PaneKind::Separate; }
  // Separate panes do not show prices: their decimals are the kind's own.
  int Decimals(const ChartRecord&) const override { return AxisDecimals(); }
  virtual int AxisDecimals() const { return 4; }
  void DrawCursorValues(Canvas& canvas, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t y) final;
  // Its frame and vertical grid.
  void DrawGrid(Canvas& canvas, const ChartColors& colours, ChartRecord& record) final;

  // The title and the values of the cursor rows: the oscillators keep their own decimals.
  void DataRows(int32_t b, int32_t digits, std::vector<DataRow>& rows) const override;

  virtual std::string Title() const = 0;
  // The value rows of bar b (after the title row); b is below the number of valid values.
  virtual void CursorRows(int32_t b, std::vector<CursorRow>& rows) const = 0;

 protected:
  void DrawPane(Canvas& canvas, const ChartColors& colours, ChartRecord& record) final;

  // Horizontal grid lines of the kind, with the grid pen already selected.
  virtual void DrawLevels(PaneDrawer&, const PaneScale&) {}
  virtual void DrawSeries(PaneDrawer& d, const PaneScale& scale) = 0;
  virtual void AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const = 0;
  // Where the values of the cursor rows begin: x0 + the width of this text.
  virtual const char* CursorColumn() const { return " V: "; }
  virtual bool RightAlignedLabels() const { return false; }

  // A level line across the pane interior at y.
  static void LevelLine(PaneDrawer& d, const PaneScale& scale, int32_t y);
  // Top value, 0 at y(0) when bottom < 0 < top, bottom value, all three with the pane's decimals.
  void ZeroAxis(const PaneScale& scale, std::vector<AxisLabel>& labels) const;
  // Labels at 0, 25, 50, 75 and 100 % of the height with the given texts, bottom to top.
  static void PercentAxis(const PaneScale& scale, const std::vector<std::string>& texts,
                          std::vector<AxisLabel>& labels);
  // Lines at 25, 50 and 75 % of the height.
  static void PercentLevels(PaneDrawer& d, const PaneScale& scale);
  // Vertical lines from y(0) to y(value) for the visible values ≠ 0, in colour up while the
  // value rises against the bar before, colour down while it falls (up at the start).
  void Histogram(PaneDrawer& d, const PaneScale& scale, const double* values, uint32_t up, uint32_t down);
  // The value of array a at bar b with the format.
  CursorRow Row(const char* label, const char* format, int a, int32_t b) const {
    const double* v = Values(a);
    return {label, v ? Printf(format, v[b]) : ""};
  }
};

}  // namespace fw::inds
