// What every pane's drawing shares: value-to-pixel mapping, bar slots, the pens and fonts of the
// chart from the collector, the frame with its grid, series lines, axis labels, the crosshair
// and the rows of cursor values. One place, so the kinds only say what is theirs.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "inds/Canvas.h"
#include "inds/ChartRecord.h"
#include "inds/Indicator.h"
#include "inds/PenCollector.h"

namespace fw::inds {

class Indicator;

// Tick half-width of bars and candle bodies for a zoom (pixels per bar): 1, 2, 4, 8, 16 give
// 0, 0, 1, 2, 5.
int32_t TickHalfWidth(int32_t zoom);

// y(v) = pane bottom − int((v − bottom)·k) − 1 with k = (pane bottom − pane top − 1) / (top − bottom).
class PaneScale {
 public:
  PaneScale(const PaneRect& rect, double bottom, double top);
  // False when top = bottom (or either is not a number): nothing can be placed.
  bool Valid() const { return valid_; }
  int32_t Y(double v) const { return rect_.bottom - Offset(v) - 1; }
  // int((v − bottom)·k), bounded so that absurd values stay far outside the pane.
  int32_t Offset(double v) const;
  const PaneRect& Rect() const { return rect_; }

 private:
  PaneRect rect_;
  double bottom_;
  double k_ = 0;
  bool valid_ = false;
};

// The canvas with the chart's colours, record and the pens and fonts of the collector.
class PaneDrawer {
 public:
  PaneDrawer(Canvas& canvas, const ChartColors& colours, ChartRecord& record);

  Canvas& canvas() { return c_; }
  ChartRecord& record() { return r_; }
  uint32_t Colour(ChartColors::Slot s) const { return colours_.values[size_t(s)]; }
  bool OnScreen() const { return r_.screen == 1; }
  // 1 on screen, 2 on other devices.
  int32_t LineWidth() const { return OnScreen() ? 1 : 2; }
  // On screen the colour, elsewhere the given fallback (white backgrounds, black text).
  uint32_t ScreenColour(ChartColors::Slot s, uint32_t fallback) const { return OnScreen() ? Colour(s) : fallback; }

  void UsePen(PenStyle style, int32_t width, uint32_t colour);
  void UseAxisPen() { UsePen(PenStyle::Solid, LineWidth(), Colour(ChartColors::kForeground)); }
  void UseGridPen() { UsePen(PenStyle::Dashed, 1, Colour(ChartColors::kGrid)); }
  void UseChartFont();

  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    c_.MoveTo(x0, y0);
    c_.LineTo(x1, y1);
  }
  // Text with an opaque background in `back` and colour `fore`, or transparent when back is absent.
  void OpaqueText(int32_t x, int32_t y, const std::string& s, uint32_t back, uint32_t fore);
  void PlainText(int32_t x, int32_t y, const std::string& s, uint32_t fore);
  int32_t TextHeight();  // of "0.0"

  // Frame and vertical grid lines; leaves the background mode transparent.
  void Frame(const PaneRect& r);
  void VerticalGrid(const PaneRect& r);

  // Bar slots: x of the first visible bar and the slot width.
  int32_t FirstX(const PaneRect& r) const { return r.left + 1; }
  int32_t Zoom() const { return r_.zoom > 0 ? r_.zoom : 1; }

 private:
  Canvas& c_;
  const ChartColors& colours_;
  ChartRecord& r_;
  int32_t textHeight_ = -1;
};

// Draws one series as a line over the visible bars of a pane, slot s showing values[s − shift]:
// a value is drawn when it is finite and `keep(index, value)` holds, and the line starts anew (move, no segment)
// at its first point, after a value that was not drawn and where `restart(index)` holds.
// Slots run while x < xLimit and index < count; the pen is the caller's.
template <class Keep, class Restart>
void SeriesLine(PaneDrawer& d, const PaneScale& scale, const double* values, int32_t count, int32_t shift,
                int32_t xLimit, Keep keep, Restart restart) {
  if (!values || count <= 0) return;
  const ChartRecord& r = d.record();
  const int32_t z = d.Zoom();
  bool drawing = false;
  int64_t x = d.FirstX(scale.Rect());
  for (int64_t s = r.firstVisible; x < xLimit; ++s, x += z) {
    const int64_t i = s - shift;
    if (i >= count) break;
    if (i < 0 || !std::isfinite(values[i]) || !keep(int32_t(i), values[i])) {
      drawing = false;
      continue;
    }
    const int32_t y = scale.Y(values[i]);
    if (drawing && !restart(int32_t(i))) {
      d.canvas().LineTo(int32_t(x), y);
    } else {
      d.canvas().MoveTo(int32_t(x), y);
      drawing = true;
    }
  }
}

inline bool NonZero(int32_t, double v) { return v != 0; }
inline bool Positive(int32_t, double v) { return v > 0; }
inline bool Never(int32_t) { return false; }

// A label of a separate pane's axis, placed by where it stands.
struct AxisLabel {
  enum Place { Top, Bottom, Centred, Above };  // Above: the text's top at level y − 6
  Place place = Centred;
  int32_t y = 0;  // the level's y (ignored for Top and Bottom)
  std::string text;
};

// The horizontal lines of levels at q % of the pane height, q = 25, 50, 75.
int32_t PercentLevelY(const PaneRect& r, int q);

// One row of cursor values: a label and its value text (empty when the bar has none).
struct CursorRow {
  std::string label;
  std::string value;
};

// Crosshair of a price or separate pane: the vertical line when x lies in the pane, the
// horizontal line and value tag when y lies strictly inside it.
void DrawCrosshair(PaneDrawer& d, const Indicator& pane, int32_t x, int32_t y);

// Which slot of a view holds pixel column x, counted from the view's left edge: bar k of the view
// is drawn at left + 1 + k·zoom, inside its slot, where a cursor in the slot snaps to.
int64_t SlotAt(int32_t zoom, int32_t left, int32_t x);
// The index of the bar whose slot holds cursor x in a pane, whether or not that bar exists.
int64_t BarIndexAt(const ChartRecord& r, const PaneRect& pane, int32_t x);
// That bar, or −1 when there is none.
int32_t BarUnderCursor(const ChartRecord& r, const PaneRect& pane, int32_t x);

// Rows of label and value text at (x0, y0), one per text height, opaque in the chart's
// background and foreground (the title first): each value at x0 + width of `column`; labels
// start at x0, or end at that column when rightAlign.
void DrawCursorRows(PaneDrawer& d, int32_t x0, int32_t y0, const std::string& title, const std::vector<CursorRow>& rows,
                    const char* column, bool rightAlign);

// The price pane's rectangle and range, stored in the record by the price pane: overlays draw
// in them, clipped to (left + 1, top + 1, right − 1, bottom).
inline PaneScale OverlayScale(const ChartRecord& r) { return {r.pricePane, r.priceBottom, r.priceTop}; }
inline PaneRect OverlayClip(const PaneRect& r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom}; }
// An overlay's cursor rows in the price pane from its label row on.
void DrawOverlayRows(PaneDrawer& d, int labelRow, const std::string& title, const std::vector<CursorRow>& rows,
                     const char* column, bool rightAlign);

// An overlay's title row alone, drawn with the chart so that every line over the prices is named
// with its parameters while no cursor shows the values.
void DrawOverlayTitle(PaneDrawer& d, int labelRow, const std::string& title);

// The title row and the " V: " row of array 0 of an overlay, at the bar under cursor x.
void DrawOverlayValue(PaneDrawer& d, const Indicator& overlay, int labelRow, const std::string& title, int32_t x);

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fw::inds
