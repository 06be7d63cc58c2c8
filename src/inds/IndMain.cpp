// Price pane range and drawing.
#include "inds/IndMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "inds/PaneDraw.h"

namespace fw::inds {

namespace {
// Rounds by printing with the given decimals and reading the text back.
double RoundByText(double v, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return std::strtod(buf, nullptr);
}

constexpr uint32_t kStaleGrey = 0x808080;  // prices while the feed is down
constexpr int32_t kLabelSpacing = 32;      // pixels between two price labels at least

int Digits(const ChartRecord& r) { return std::clamp(r.digits, 0, 10); }
}  // namespace

void IndMain::ComputeRange(const ChartRecord& record) {
  int32_t n = BarsOf(record);
  if (!rect_.HasArea() || n <= 0) return;
  double hh = -1000000.0;
  double ll = 1000000.0;
  int32_t volume = 30;
  int64_t end = std::min<int64_t>(n, int64_t(record.firstVisible) + record.visibleCapacity);
  for (int64_t i = std::max(record.firstVisible, 0); i < end; ++i) {
    const core::Bar& b = record.bars[i];
    hh = std::max(hh, b.high);
    ll = std::min(ll, b.low);
    volume = std::max(volume, b.volume);
  }
  maxVolume_ = volume;
  if (record.fixedScale && record.fixedBottom < record.fixedTop) {
    bottom_ = record.fixedBottom;
    top_ = record.fixedTop;
    return;
  }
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

int32_t IndMain::VolumeStrip() const { return std::max((rect_.bottom - rect_.top) / 8, 0); }

bool IndMain::ValueAtY(const ChartRecord& record, int32_t y, std::string& text) const {
  const PaneRect& r = record.pricePane.HasArea() ? record.pricePane : rect_;
  if (!(rect_.top < y && y < rect_.bottom) || r.bottom - r.top < 2) return false;
  const double v = bottom_ + double(r.bottom - y - 1) * (top_ - bottom_) / double(r.bottom - r.top - 1);
  text = Printf("Val: %.*f", Digits(record), v);
  return true;
}

void IndMain::DrawPane(Canvas& c, const ChartColors& colours, ChartRecord& record) {
  ComputeRange(record);
  const PaneRect prices = PriceRect(record);
  record.pricePane = prices;
  record.priceBottom = bottom_;
  record.priceTop = top_;
  PaneDrawer d(c, colours, record);
  d.Frame(rect_);
  const int32_t n = BarsOf(record);
  if (n <= 0 || record.firstVisible >= n || record.firstVisible < 0) return;
  const PaneScale scale(prices, bottom_, top_);
  if (!scale.Valid()) return;
  d.UseChartFont();
  PriceAxis(d, scale);
  LastPriceTag(d, scale);

  c.SetClip({rect_.left + 1, rect_.top + 1, rect_.right, rect_.bottom});
  DaySeparators(d);
  Bars(d, scale);
  Volumes(d);
  d.OpaqueText(rect_.left + 4, rect_.top + 2, record.symbol, d.ScreenColour(ChartColors::kBackground, 0xFFFFFF),
               d.Colour(ChartColors::kForeground));
  c.ClearClip();
}

void IndMain::PriceAxis(PaneDrawer& d, const PaneScale& scale) {
  const ChartRecord& r = d.record();
  const PaneRect& rect = scale.Rect();
  const int digits = Digits(r);
  const double step = 5.0 / std::pow(10.0, digits);
  const double k = double(rect.bottom - rect.top - 1) / (top_ - bottom_);
  const uint32_t text = d.ScreenColour(ChartColors::kForeground, 0x000000);
  const int32_t h = d.TextHeight();
  // The last-price tag wins: a label it would cover is left out.
  const std::optional<int32_t> tag = LastPriceTagTop(d, scale);
  int32_t lastY = rect.bottom + 30;
  for (int64_t i = 1;; ++i) {
    const double v = bottom_ + double(i) * step;
    if (!(v < top_)) break;
    const int32_t y = scale.Y(v);
    if (lastY - y < kLabelSpacing) {
      // The next label needs int((v − B)·k) ≥ bottom − lastY + 31: jump to a little before the
      // first step that can reach it, so that tiny steps do not cost one round each.
      const double need = double(rect.bottom - lastY + kLabelSpacing - 1) / (k * step);
      if (!(need < 1e15)) break;  // a pane too low for another label
      if (need > double(i) + 2) i = int64_t(need) - 2;
      continue;
    }
    if (r.grid) {
      d.UseGridPen();
      d.Line(rect.left + 1, y, rect.right - 1, y);
    }
    d.UseAxisPen();
    d.Line(rect.right + 1, y, rect.right + 3, y);
    const int32_t top = y - h / 2;
    const bool clear = !tag || top + h + 1 <= *tag || *tag + h + 1 <= top;
    // A label under the tag is an empty text, not none: a tick that moves the tag keeps the
    // frame's calls in step, so only the labels that changed are painted again.
    d.PlainText(rect.right + 5, top, clear ? Printf("%.*f", digits, v) : std::string(), text);
    lastY = y;
  }
}

std::optional<int32_t> IndMain::LastPriceTagTop(PaneDrawer& d, const PaneScale& scale) const {
  const ChartRecord& r = d.record();
  if (!d.OnScreen() || BarsOf(r) <= 0) return std::nullopt;
  const double close = r.bars[BarsOf(r) - 1].close;
  if (!(bottom_ < close && close < top_)) return std::nullopt;
  return scale.Y(close) - 6;
}

void IndMain::LastPriceTag(PaneDrawer& d, const PaneScale& scale) {
  const ChartRecord& r = d.record();
  if (!LastPriceTagTop(d, scale)) return;
  const double close = r.bars[BarsOf(r) - 1].close;
  const int32_t y = scale.Y(close);
  d.UsePen(PenStyle::Solid, 1, d.Colour(ChartColors::kGrid));
  d.Line(rect_.left + 1, y, rect_.right - 1, y);
  d.OpaqueText(rect_.right + 3, y - 6, Printf(" %.*f ", Digits(r), close),
               r.stale ? kStaleGrey : d.Colour(ChartColors::kForeground), d.Colour(ChartColors::kBackground));
}

void IndMain::DaySeparators(PaneDrawer& d) {
  const ChartRecord& r = d.record();
  if (r.period >= 1440 || !r.showDays) return;
  d.UsePen(PenStyle::Dashed, d.LineWidth(), d.Colour(ChartColors::kForeground));
  const int32_t n = BarsOf(r);
  int32_t x = d.FirstX(rect_);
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
  if (r.chartType == 2) {
    for (int32_t b = r.firstVisible; b < n && x < rect_.right; ++b, x += z) {
      const int32_t y = scale.Y(r.bars[b].close);
      if (b == r.firstVisible) c.MoveTo(x, y);
      else c.LineTo(x, y);
    }
    return;
  }
  std::optional<uint32_t> brush;
  for (int32_t b = r.firstVisible; b < n && x < rect_.right; ++b, x += z) {
    const core::Bar& bar = r.bars[b];
    const int32_t yH = scale.Y(bar.high);
    const int32_t yL = scale.Y(bar.low);
    const int32_t yO = scale.Y(bar.open);
    const int32_t yC = scale.Y(bar.close);
    d.Line(x, yH, x, yL + 1);
    if (v <= 0) continue;
    if (r.chartType == 1) {
      const uint32_t fill = bar.open > bar.close ? falling : rising;
      if (brush != fill) c.SelectBrush(*(brush = fill));
      c.Rectangle({x - v, std::min(yO, yC), x + v + 1, std::max(yO, yC) + 1});
    } else {
      d.Line(x - v, yO, x, yO);
      d.Line(x + 1, yC, x + v + 1, yC);
    }
  }
}

void IndMain::Volumes(PaneDrawer& d) {
  const ChartRecord& r = d.record();
  if (!r.volumes || maxVolume_ <= 0) return;
  // The strip's top row stays free, a line between volumes and prices.
  const int32_t strip = VolumeStrip() - 2;
  if (strip <= 0) return;
  d.UseGridPen();
  d.Line(rect_.left + 1, rect_.bottom - VolumeStrip(), rect_.right - 1, rect_.bottom - VolumeStrip());
  d.UsePen(PenStyle::Solid, d.LineWidth(), d.Colour(ChartColors::kVolumes));
  const double q = double(strip) / maxVolume_;
  const int32_t n = BarsOf(r);
  int32_t x = d.FirstX(rect_);
  for (int32_t b = r.firstVisible; b < n && x < rect_.right; ++b, x += d.Zoom()) {
    const int32_t h = int32_t(std::clamp(double(r.bars[b].volume) * q, 0.0, double(strip)));
    d.Line(x, rect_.bottom - 1, x, rect_.bottom - h - 1);
  }
}

void IndMain::DrawCursorValues(Canvas& c, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t y) {
  PaneDrawer d(c, colours, record);
  DrawCrosshair(d, *this, x, y);
  const int32_t b = BarUnderCursor(record, rect_, x);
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
