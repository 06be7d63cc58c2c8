// Shared pane drawing: scales, frame and grid, text, crosshair and cursor rows.
#include "inds/PaneDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "inds/Indicator.h"

namespace fw::inds {

// Turns values and bar indexes into pixels and draws what the panes have in common. PaneScale maps
// a value to a row, while SlotAt, BarIndexAt and BarUnderCursor go from a cursor column back to a
// bar. PaneDrawer takes pens and fonts from the collector and selects them into the canvas, so the
// order of calls matters: lines and text use the pen, font and text mode that were set last.
int32_t TickHalfWidth(int32_t zoom) {
  int32_t v = std::max(zoom / 2 - 1, 0);
  // Each limit is tested against the already reduced v: zoom 16 starts at 7, drops to 6 and then
  // 5, and stays there because 5 is not above 8.
  for (int32_t limit : {2, 4, 8, 16})
    if (v > limit) --v;
  return v;
}

PaneScale::PaneScale(const PaneRect& rect, double bottom, double top) : rect_(rect), bottom_(bottom) {
  const double span = top - bottom;
  if (span != 0 && std::isfinite(span)) {
    // The − 1 puts the top value on the pane's first row: with rows 0 to 101 and a range of 0 to
    // 50, k is 2 and 50 lands at 101 − 100 − 1 = 0.
    k_ = double(rect.bottom - rect.top - 1) / span;
    valid_ = std::isfinite(k_);
  }
}

int32_t PaneScale::Offset(double v) const {
  // Far enough outside any pane to be clipped away, near enough to stay an int.
  constexpr double kFar = 1e7;
  double d = (v - bottom_) * k_;
  // An infinite value times a zero k is NaN, which clamp would let through and which has no
  // defined conversion to int.
  if (std::isnan(d)) d = -kFar;
  d = std::clamp(d, -kFar, kFar);
  return int32_t(d);  // truncation toward zero
}

int32_t PercentLevelY(const PaneRect& r, int q) { return r.bottom - (q * (r.bottom - r.top - 1) / 100 + 1); }

PaneDrawer::PaneDrawer(Canvas& canvas, const ChartColors& colours, ChartRecord& record)
    : c_(canvas), colours_(colours), r_(record) {}

void PaneDrawer::UsePen(PenStyle style, int32_t width, uint32_t colour) {
  Use(c_, PenCollector::Instance().GetPen(style, width, colour, r_.screen));
}

void PaneDrawer::UseChartFont() {
  Use(c_, PenCollector::Instance().GetFont(r_.fontSize > 0 ? r_.fontSize : kChartFontSize, kChartFontFace, r_.screen,
                                           r_.scaleUnit));
}

void PaneDrawer::OpaqueText(int32_t x, int32_t y, const std::string& s, uint32_t back, uint32_t fore) {
  c_.SetOpaqueText(true);
  c_.SetBackgroundColour(back);
  c_.SetTextColour(fore);
  c_.Text(x, y, s);
}

void PaneDrawer::PlainText(int32_t x, int32_t y, const std::string& s, uint32_t fore) {
  c_.SetOpaqueText(false);
  c_.SetTextColour(fore);
  c_.Text(x, y, s);
}

int32_t PaneDrawer::TextHeight() {
  // Only the first call selects the chart font; later ones return the kept height and leave the
  // font alone, so code that writes text selects it itself.
  if (textHeight_ < 0) {
    UseChartFont();
    textHeight_ = c_.MeasureText("0.0").height;
  }
  return textHeight_;
}

void PaneDrawer::Frame(const PaneRect& r) {
  UseAxisPen();
  c_.MoveTo(r.left, r.top);
  c_.LineTo(r.right, r.top);
  c_.LineTo(r.right, r.bottom);
  c_.LineTo(r.left, r.bottom);
  c_.LineTo(r.left, r.top);
  if (r_.grid) VerticalGrid(r);
  c_.SetOpaqueText(false);
}

void PaneDrawer::VerticalGrid(const PaneRect& r) {
  UseGridPen();
  // At scale unit 75 the lines stand 32 pixels apart, at 150 they stand 64 apart; the floor of 1
  // keeps the loop moving.
  const int32_t spacing = std::max(32 * r_.scaleUnit / 75, 1);
  for (int32_t x = r.left + 33; x < r.right - 1; x += spacing) Line(x, r.top + 1, x, r.bottom - 1);
}

int64_t SlotAt(int32_t zoom, int32_t left, int32_t x) {
  const int32_t z = std::max(zoom, 1);
  // Bar k stands at left + 1 + k·z; its slot starts a pixel before it, or on it when bars are a
  // pixel apart.
  const int64_t offset = int64_t(x) - left - (z == 1 ? 1 : 0);
  // Rounds down left of the first slot too: at zoom 4, offset −1 gives −(4 / 4) = −1, where plain
  // division would give 0 and hit the first visible bar.
  return offset >= 0 ? offset / z : -((-offset + z - 1) / z);
}

int64_t BarIndexAt(const ChartRecord& r, const PaneRect& pane, int32_t x) {
  return int64_t(std::max(r.firstVisible, 0)) + SlotAt(r.zoom, pane.left, x);
}

int32_t BarUnderCursor(const ChartRecord& r, const PaneRect& pane, int32_t x) {
  const int64_t b = BarIndexAt(r, pane, x);
  return b < 0 || b >= BarsOf(r) ? -1 : int32_t(b);
}

void DrawCrosshair(PaneDrawer& d, const Indicator& pane, int32_t x, int32_t y) {
  const PaneRect& r = pane.Rect();
  const uint32_t fore = d.Colour(ChartColors::kForeground);
  d.UsePen(PenStyle::Solid, 1, fore);
  if (r.left <= x && x <= r.right) d.Line(x, r.top + 1, x, r.bottom);
  if (!(r.top < y && y < r.bottom)) return;
  d.Line(r.left + 1, y, r.right, y);
  std::string value;
  // The tag drops the first four characters, and substr would throw on a text shorter than that.
  if (!pane.ValueAtY(d.record(), y, value) || value.size() < 4) return;
  d.UseChartFont();
  d.OpaqueText(d.record().pricePane.right + 3, y - 6, value.substr(4) + " ", fore, d.Colour(ChartColors::kBackground));
}

void DrawCursorRows(PaneDrawer& d, int32_t x0, int32_t y0, const std::string& title, const std::vector<CursorRow>& rows,
                    const char* column, bool rightAlign) {
  Canvas& c = d.canvas();
  const uint32_t back = d.ScreenColour(ChartColors::kBackground, 0xFFFFFF);
  const uint32_t fore = d.ScreenColour(ChartColors::kForeground, 0x000000);
  const int32_t h = d.TextHeight();
  d.OpaqueText(x0, y0, title, back, fore);
  const int32_t valueX = x0 + c.MeasureText(column).width;
  int32_t y = y0;
  for (const CursorRow& row : rows) {
    y += h;
    // The rows rely on the opaque mode and colours that the title's OpaqueText has just set, so
    // the title must come first.
    c.Text(rightAlign ? valueX - c.MeasureText(row.label).width : x0, y, row.label);
    if (!row.value.empty()) c.Text(valueX, y, row.value);
  }
}

void DrawOverlayRows(PaneDrawer& d, int labelRow, const std::string& title, const std::vector<CursorRow>& rows,
                     const char* column, bool rightAlign) {
  const PaneRect& r = d.record().pricePane;
  d.canvas().SetClip({r.left + 1, r.top + 1, r.right, r.bottom});
  d.UseChartFont();
  DrawCursorRows(d, r.left + 4, r.top + 3 + d.TextHeight() * labelRow, title, rows, column, rightAlign);
  d.canvas().ClearClip();
}

void DrawOverlayTitle(PaneDrawer& d, int labelRow, const std::string& title) {
  DrawOverlayRows(d, labelRow, title, {}, "", false);
}

void DrawOverlayValue(PaneDrawer& d, const Indicator& overlay, int labelRow, const std::string& title, int32_t x) {
  const int32_t b = BarUnderCursor(d.record(), d.record().pricePane, x);
  if (b < 0) return;
  std::vector<CursorRow> rows;
  const int decimals = std::clamp(overlay.Decimals(d.record()), 0, 10);
  // A bar beyond the calculated values still gets the title, just without a value row.
  if (b < overlay.ValidCount() && overlay.Values(0))
    rows.push_back({" V: ", Printf("%.*f ", decimals, overlay.Values(0)[b])});
  DrawOverlayRows(d, labelRow, title, rows, " V: ", false);
}

std::string Printf(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

}  // namespace fw::inds
