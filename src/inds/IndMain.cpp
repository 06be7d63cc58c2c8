// Price pane range and drawing.
#include "inds/IndMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "inds/ChartPainters.h"
#include "inds/PaneDraw.h"

namespace fw::inds {

namespace {
// Rounds by printing with the given decimals and reading the text back.
double RoundByText(double v, int decimals) {
  // The largest double has 309 digits before the point, so the buffer holds any value at the few
  // decimals used here. Printing and reading back follow the same locale, so the decimal point
  // matches.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return std::strtod(buf, nullptr);
}

// Keeps the count usable as a printf precision: a negative one would count as not given and print
// six decimals.
int Digits(const ChartRecord& r) { return std::clamp(r.digits, 0, 10); }
}  // namespace

// Without area or bars the earlier range and volume maximum stay as they were.
void IndMain::ComputeRange(const ChartRecord& record) {
  int32_t n = BarsOf(record);
  if (!rect_.HasArea() || n <= 0) return;
  // Both start beyond the opposite end, so the first visible bar replaces them.
  double hh = -1000000.0;
  double ll = 1000000.0;
  // The floor of 30 keeps thin trading looking thin: if the busiest visible bar has volume 10, it
  // fills a third of the strip.
  int32_t volume = 30;
  // Added in 64 bits, as a large first bar plus the capacity could overflow 32.
  int64_t end = std::min<int64_t>(n, int64_t(record.firstVisible) + record.visibleCapacity);
  for (int64_t i = std::max(record.firstVisible, 0); i < end; ++i) {
    const core::Bar& b = record.bars[i];
    hh = std::max(hh, b.high);
    ll = std::min(ll, b.low);
    volume = std::max(volume, b.volume);
  }
  maxVolume_ = volume;
  // Stands after the loop so that the volume maximum follows the visible bars even when the user
  // has fixed the prices.
  if (record.fixedScale && record.fixedBottom < record.fixedTop) {
    bottom_ = record.fixedBottom;
    top_ = record.fixedTop;
    return;
  }
  // One decimal fewer than the symbol's, at most four, after a margin of 0.05 percent. With 4
  // digits, a low of 1.2000 and a high of 1.2500 give 1.19940 and 1.250625, rounded to 1.199 and
  // 1.251.
  int decimals = std::min(std::max(record.digits - 1, 0), 4);
  bottom_ = RoundByText(ll / 1.0005, decimals);
  top_ = RoundByText(hh * 1.0005, decimals);
}

PaneRect IndMain::PriceRect(const ChartRecord& record) const {
  PaneRect prices = rect_;
  // With volumes on, the bottom eighth of the pane is their strip and the prices stand above it,
  // so no candle, trade line or label is drawn over a volume bar.
  if (record.volumes) prices.bottom -= VolumeStrip();
  return prices;
}

// A pane 400 pixels high gives 50; the lower bound of 0 covers a rectangle turned upside down.
int32_t IndMain::VolumeStrip() const { return std::max((rect_.bottom - rect_.top) / 8, 0); }

bool IndMain::ValueAtY(const ChartRecord& record, int32_t y, std::string& text) const {
  const PaneRect& r = record.pricePane.HasArea() ? record.pricePane : rect_;
  // The row is tested against the whole pane but measured in the price rectangle, so a row in the
  // volume strip reads below the bottom price. Fewer than two rows would make the divisor below
  // zero.
  if (!(rect_.top < y && y < rect_.bottom) || r.bottom - r.top < 2) return false;
  // The last row, bottom - 1, is the bottom price and the first row the top one. In rows 0 to 100
  // with prices 1.199 to 1.251, row 50 gives 1.225.
  const double v = bottom_ + double(r.bottom - y - 1) * (top_ - bottom_) / double(r.bottom - r.top - 1);
  text = Printf("Val: %.*f", Digits(record), v);
  return true;
}

// The range must be computed before it is copied, as the painters see only the record. DrawGrid
// and DrawPane both call this, so neither relies on the other having run.
void IndMain::PlaceInRecord(ChartRecord& record) {
  ComputeRange(record);
  record.pricePane = PriceRect(record);
  record.priceBottom = bottom_;
  record.priceTop = top_;
}

void IndMain::DrawGrid(Canvas& c, const ChartColors& colours, ChartRecord& record) {
  PlaceInRecord(record);
  PaintPaneGrid(record, colours, rect_, c);
  PaintPriceGrid(record, colours, c);
}

void IndMain::DrawPane(Canvas& c, const ChartColors& colours, ChartRecord& record) {
  PlaceInRecord(record);
  PaneDrawer d(c, colours, record);
  c.SetOpaqueText(false);  // as the frame leaves it
  const int32_t n = BarsOf(record);
  // DaySeparators reads the first visible bar without a check of its own, so an index outside the
  // bars must stop here.
  if (n <= 0 || record.firstVisible >= n || record.firstVisible < 0) return;
  const PaneScale scale(record.pricePane, bottom_, top_);
  if (!scale.Valid()) return;
  d.UseChartFont();
  // The axis now, before the panes below draw theirs: a label at the bottom of the prices may
  // reach into the pane below.
  PaintPriceAxis(record, colours, c);

  // Set only after the axis, which stands beside the prices and would be cut off. It spares the
  // frame's left and top lines.
  c.SetClip({rect_.left + 1, rect_.top + 1, rect_.right, rect_.bottom});
  DaySeparators(d);
  Bars(d, scale);
  Volumes(d);
  // Drawn last so that the symbol's opaque box covers the bars beneath it.
  d.OpaqueText(rect_.left + 4, rect_.top + 2, record.symbol, d.ScreenColour(ChartColors::kBackground, 0xFFFFFF),
               d.Colour(ChartColors::kForeground));
  c.ClearClip();
}

void IndMain::DaySeparators(PaneDrawer& d) {
  const ChartRecord& r = d.record();
  // From daily bars upward there is no change of day within a bar's period worth marking, so
  // nothing is drawn.
  if (r.period >= 1440 || !r.showDays) return;
  d.UsePen(PenStyle::Dashed, d.LineWidth(), d.Colour(ChartColors::kForeground));
  const int32_t n = BarsOf(r);
  int32_t x = d.FirstX(rect_);
  // Times in seconds divided by 86400 give a day number. Starting from the first visible bar's own
  // day means no line at the left edge: times 946800 and 950400 are days 10 and 11, and the line
  // goes at the second.
  int32_t day = r.bars[r.firstVisible].time / 86400;
  for (int32_t b = r.firstVisible; b < n && x < rect_.right; ++b, x += d.Zoom()) {
    const int32_t today = r.bars[b].time / 86400;
    if (today != day) d.Line(x, rect_.top + 2, x, rect_.bottom - 2);
    day = today;
  }
}

void IndMain::Bars(PaneDrawer& d, const PaneScale& scale) {
  const ChartRecord& r = d.record();
  Canvas& c = d.canvas();
  const int32_t n = BarsOf(r);
  const int32_t z = d.Zoom();
  const int32_t v = TickHalfWidth(z);
  const bool stale = r.stale != 0;
  d.UsePen(PenStyle::Solid, d.LineWidth(), stale ? kStaleGrey : d.Colour(ChartColors::kBars));
  const uint32_t falling = stale ? kStaleGrey : d.ScreenColour(ChartColors::kForeground, 0x000000);
  const uint32_t rising = d.ScreenColour(ChartColors::kBackground, 0xFFFFFF);
  int32_t x = d.FirstX(rect_);
  // The first visible bar only places the pen; each later close extends the line from there.
  if (r.chartType == 2) {
    for (int32_t b = r.firstVisible; b < n && x < rect_.right; ++b, x += z) {
      const int32_t y = scale.Y(r.bars[b].close);
      if (b == r.firstVisible) c.MoveTo(x, y);
      else c.LineTo(x, y);
    }
    return;
  }
  // Remembers the brush in use so that it is selected only when the colour changes. Being empty at
  // first, it differs from either colour and the first candle selects one.
  std::optional<uint32_t> brush;
  for (int32_t b = r.firstVisible; b < n && x < rect_.right; ++b, x += z) {
    const core::Bar& bar = r.bars[b];
    const int32_t yH = scale.Y(bar.high);
    const int32_t yL = scale.Y(bar.low);
    const int32_t yO = scale.Y(bar.open);
    const int32_t yC = scale.Y(bar.close);
    // The extra row gives a bar whose high and low share a row a line of some length.
    d.Line(x, yH, x, yL + 1);
    // At zooms without room for ticks, the line from high to low is the whole bar.
    if (v <= 0) continue;
    if (r.chartType == 1) {
      const uint32_t fill = bar.open > bar.close ? falling : rising;
      if (brush != fill) c.SelectBrush(*(brush = fill));
      // Rows grow downwards, so the upper edge is the smaller of the two. The added 1 keeps a body
      // with equal open and close from having no height; such a bar counts as rising.
      c.Rectangle({x - v, std::min(yO, yC), x + v + 1, std::max(yO, yC) + 1});
    } else {
      d.Line(x - v, yO, x, yO);
      d.Line(x + 1, yC, x + v + 1, yC);
    }
  }
}

// Relies on maxVolume_ from the ComputeRange call that DrawPane makes first.
void IndMain::Volumes(PaneDrawer& d) {
  const ChartRecord& r = d.record();
  if (!r.volumes || maxVolume_ <= 0) return;
  // The strip's top row stays free, a line between volumes and prices.
  const int32_t strip = VolumeStrip() - 2;
  // Panes under 24 pixels high end here: 23 / 8 is 2, less 2 leaves nothing.
  if (strip <= 0) return;
  d.UseGridPen();
  d.Line(rect_.left + 1, rect_.bottom - VolumeStrip(), rect_.right - 1, rect_.bottom - VolumeStrip());
  d.UsePen(PenStyle::Solid, d.LineWidth(), d.Colour(ChartColors::kVolumes));
  // Pixels per unit of volume: a strip of 48 and a maximum of 120 give 0.4, so a volume of 60
  // stands 24 pixels high.
  const double q = double(strip) / maxVolume_;
  const int32_t n = BarsOf(r);
  int32_t x = d.FirstX(rect_);
  for (int32_t b = r.firstVisible; b < n && x < rect_.right; ++b, x += d.Zoom()) {
    // The loop runs to the pane's right edge while the maximum covers the visible capacity, so a
    // bar past that window could be taller than the strip without the clamp.
    const int32_t h = int32_t(std::clamp(double(r.bars[b].volume) * q, 0.0, double(strip)));
    d.Line(x, rect_.bottom - 1, x, rect_.bottom - h - 1);
  }
}

void IndMain::DrawCursorValues(Canvas& c, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t y) {
  PaneDrawer d(c, colours, record);
  DrawCrosshair(d, *this, x, y);
  const int32_t b = BarUnderCursor(record, rect_, x);
  // With no bar under the cursor the crosshair, already drawn, is all that shows.
  if (b < 0) return;
  const core::Bar& bar = record.bars[b];
  const int digits = Digits(record);
  auto price = [digits](double v) { return Printf("%.*f ", digits, v); };
  c.SetClip({rect_.left + 1, rect_.top + 1, rect_.right, rect_.bottom});
  d.UseChartFont();
  DrawCursorRows(
      d, rect_.left + 4, rect_.top + 2, record.symbol,
      {{" O:  ", price(bar.open)}, {" H:  ", price(bar.high)}, {" L:   ", price(bar.low)}, {" C:  ", price(bar.close)}},
      " O: ", false);
  c.ClearClip();
}

}  // namespace fw::inds
