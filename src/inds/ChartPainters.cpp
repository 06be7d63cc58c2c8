// The chart's own painters: time axis, price grid and axis, data window, cursor time tag,
// whole-history note, feed line, trade layer, separator drag.
#include "inds/ChartPainters.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/TimeStamp.h"
#include "core/TradeTypes.h"
#include "inds/ChartTrades.h"
#include "inds/PaneDraw.h"
#include "inds/PenCollector.h"
#include "inds/TimeAxis.h"
#include "inds/TradeLayer.h"

namespace fw::inds {

void PaintTimeAxis(const ChartRecord& record, const ChartColors& colours, const PaneRect& priceArea, Canvas& canvas) {
  const int32_t n = BarsOf(record);
  if (n <= 0) return;
  const uint32_t foreground = colours.values[ChartColors::kForeground];
  const int32_t tick = 4 * record.scaleUnit / 75;
  const int32_t bottom = priceArea.bottom;
  canvas.SelectFont(kChartFontFace, record.fontSize);
  canvas.SetTextColour(foreground);
  canvas.SetOpaqueText(false);
  canvas.SelectPen(PenStyle::Solid, 1, foreground);
  TimeAxisInput in;
  in.bars = record.bars;
  in.count = n;
  in.first = std::max(record.firstVisible, 0);
  in.left = priceArea.left;
  in.right = priceArea.right;
  in.zoom = SlotWidth(record);
  in.period = record.period;
  const auto labels = TimeAxisLabels(in, [&canvas](const std::string& text) { return canvas.MeasureText(text).width; });
  for (const TimeLabel& label : labels) {
    canvas.MoveTo(label.x + 1, bottom);
    canvas.LineTo(label.x + 1, bottom + tick);
    canvas.Text(label.x, bottom + 4, label.text);
  }
}

namespace {

// A level of the price axis: its price and row.
struct PriceLevel {
  double value;
  int32_t y;
};

int PriceDigits(const ChartRecord& r) { return std::clamp(r.digits, 0, 10); }

// Whether the record holds what the price scale is drawn from: visible bars and a range.
bool HasPriceScale(const ChartRecord& r) {
  const int32_t n = BarsOf(r);
  return n > 0 && r.firstVisible >= 0 && r.firstVisible < n && OverlayScale(r).Valid();
}

// Steps of 5 points from the bottom of the range, each at least kLabelSpacing pixels above the
// one before.
std::vector<PriceLevel> PriceLevels(const ChartRecord& r) {
  constexpr int32_t kLabelSpacing = 32;
  std::vector<PriceLevel> levels;
  const PaneRect& rect = r.pricePane;
  const PaneScale scale = OverlayScale(r);
  const double bottom = r.priceBottom, top = r.priceTop;
  const double step = 5.0 / std::pow(10.0, PriceDigits(r));
  const double k = double(rect.bottom - rect.top - 1) / (top - bottom);
  int32_t lastY = rect.bottom + 30;
  for (int64_t i = 1;; ++i) {
    const double v = bottom + double(i) * step;
    if (!(v < top)) break;
    const int32_t y = scale.Y(v);
    if (lastY - y < kLabelSpacing) {
      // The next label needs int((v − B)·k) ≥ bottom − lastY + 31: jump to a little before the
      // first step that can reach it, so that tiny steps do not cost one round each.
      const double need = double(rect.bottom - lastY + kLabelSpacing - 1) / (k * step);
      if (!(need < 1e15)) break;  // a pane too low for another label
      if (need > double(i) + 2) i = int64_t(need) - 2;
      continue;
    }
    levels.push_back({v, y});
    lastY = y;
  }
  return levels;
}

// The last close when the tag shows it: on screen, inside the range.
std::optional<double> BidTagPrice(const PaneDrawer& d, const ChartRecord& r) {
  if (!d.OnScreen() || BarsOf(r) <= 0) return std::nullopt;
  const double close = r.bars[BarsOf(r) - 1].close;
  if (!(r.priceBottom < close && close < r.priceTop)) return std::nullopt;
  return close;
}

}  // namespace

void PaintPaneGrid(ChartRecord& record, const ChartColors& colours, const PaneRect& pane, Canvas& canvas) {
  PaneDrawer(canvas, colours, record).Frame(pane);
}

void PaintPriceGrid(ChartRecord& record, const ChartColors& colours, Canvas& canvas) {
  if (!HasPriceScale(record)) return;
  const PaneRect& rect = record.pricePane;
  PaneDrawer d(canvas, colours, record);
  if (record.grid) {
    d.UseGridPen();
    for (const PriceLevel& level : PriceLevels(record)) d.Line(rect.left + 1, level.y, rect.right - 1, level.y);
  }
  if (const std::optional<double> bid = BidTagPrice(d, record)) {
    const int32_t y = OverlayScale(record).Y(*bid);
    d.UsePen(PenStyle::Solid, 1, d.Colour(ChartColors::kGrid));
    d.Line(rect.left + 1, y, rect.right - 1, y);
  }
}

void PaintPriceAxis(ChartRecord& record, const ChartColors& colours, Canvas& canvas) {
  if (!HasPriceScale(record)) return;
  const PaneRect& rect = record.pricePane;
  const PaneScale scale = OverlayScale(record);
  PaneDrawer d(canvas, colours, record);
  const int digits = PriceDigits(record);
  const uint32_t text = d.ScreenColour(ChartColors::kForeground, 0x000000);
  const int32_t h = d.TextHeight();
  const std::optional<double> bid = BidTagPrice(d, record);
  const int32_t tag = bid ? scale.Y(*bid) - 6 : 0;  // the top of the tag's text
  d.UseAxisPen();
  for (const PriceLevel& level : PriceLevels(record)) {
    d.Line(rect.right + 1, level.y, rect.right + 3, level.y);
    const int32_t top = level.y - h / 2;
    const bool clear = !bid || top + h + 1 <= tag || tag + h + 1 <= top;
    d.PlainText(rect.right + 5, top, clear ? Printf("%.*f", digits, level.value) : std::string(), text);
  }
  if (bid)
    d.OpaqueText(rect.right + 3, tag, Printf(" %.*f ", digits, *bid),
                 record.stale ? kStaleGrey : d.Colour(ChartColors::kForeground), d.Colour(ChartColors::kBackground));
}

PaneRect PaintDataWindow(ChartRecord& record, const ChartColors& colours, const std::vector<DataRow>& rows, int32_t x,
                         int32_t y, Canvas& c) {
  if (rows.empty()) return {};
  PaneDrawer d(c, colours, record);
  // Inside the prices, clear of the volumes' strip.
  const PaneRect& bounds = record.pricePane;
  d.UseChartFont();
  const int32_t h = d.TextHeight();
  int32_t labels = 0, values = 0;
  for (const DataRow& row : rows) {
    labels = std::max(labels, c.MeasureText(row.label).width);
    values = std::max(values, c.MeasureText(row.value).width);
  }
  constexpr int32_t kPad = 4, kGap = 10, kMargin = 8;
  const int32_t w = kPad + labels + kGap + values + kPad;
  const int32_t ht = kPad + h * int32_t(rows.size()) + kPad;
  // In the top right corner, where it stays while the cursor moves and only its values change;
  // in the bottom left one while the cursor is over that corner.
  int32_t left = bounds.right - kPad - w;
  int32_t top = bounds.top + kPad;
  if (x >= left - kMargin && y <= top + ht + kMargin) {
    left = bounds.left + kPad;
    top = bounds.bottom - kPad - ht;
  }
  left = std::max(left, bounds.left);
  top = std::max(top, bounds.top);
  const PaneRect box{left, top, left + w, top + ht};
  const uint32_t back = d.Colour(ChartColors::kBackground);
  const uint32_t fore = d.Colour(ChartColors::kForeground);
  d.UsePen(PenStyle::Solid, 1, fore);
  c.SelectBrush(back);
  c.Rectangle(box);
  c.SetOpaqueText(false);
  c.SetTextColour(fore);
  int32_t row = top + kPad;
  for (const DataRow& r : rows) {
    c.Text(left + kPad, row, r.label);
    c.Text(box.right - kPad - c.MeasureText(r.value).width, row, r.value);
    row += h;
  }
  return box;
}

void PaintWholeHistoryNote(const ChartRecord& record, const ChartColors& colours, Canvas& canvas) {
  const int32_t n = BarsOf(record);
  const int32_t capacity = record.visibleCapacity;
  // Only when the empty room right of the newest bar is more than Chart Shift leaves.
  if (n <= 0 || record.firstVisible > 0 || int64_t(n) + capacity / 5 >= capacity) return;
  const PaneRect& pane = record.pricePane;
  const int32_t zoom = SlotWidth(record);
  const int32_t emptyLeft = pane.left + 1 + n * zoom;
  if (!pane.HasArea() || emptyLeft >= pane.right) return;
  const std::string text = Printf("All %d bars of the history are shown", n);
  canvas.SelectFont(kChartFontFace, record.fontSize);
  canvas.SetOpaqueText(false);
  canvas.SetTextColour(colours.values[ChartColors::kForeground]);
  const TextSize size = canvas.MeasureText(text);
  const int32_t x = std::max(emptyLeft + (pane.right - emptyLeft - size.width) / 2, emptyLeft + 4);
  canvas.SetClip({emptyLeft, pane.top + 1, pane.right, pane.bottom});
  canvas.Text(x, pane.top + (pane.bottom - pane.top - size.height) / 2, text);
  canvas.ClearClip();
}

void PaintFeedLine(const ChartRecord& record, const ChartColors& colours, const std::string& line, Canvas& canvas) {
  const PaneRect& pane = record.pricePane;
  if (line.empty() || !pane.HasArea()) return;
  // Across the top of the prices, in the colours of the price tags, where a glance finds it.
  canvas.SelectFont(kChartFontFace, record.fontSize);
  canvas.SetOpaqueText(true);
  canvas.SetBackgroundColour(colours.values[ChartColors::kForeground]);
  canvas.SetTextColour(colours.values[ChartColors::kBackground]);
  // Appended, not " " + a temporary: GCC 12 warns (-Wrestrict) in the inlined insert.
  std::string text = " ";
  text += line;
  text += ' ';
  const TextSize size = canvas.MeasureText(text);
  canvas.SetClip({pane.left + 1, pane.top + 1, pane.right, pane.bottom});
  canvas.Text(std::max(pane.left + (pane.right - pane.left - size.width) / 2, pane.left + 4), pane.top + 2, text);
  canvas.ClearClip();
  canvas.SetOpaqueText(false);
}

void PaintCursorTime(const ChartRecord& record, const ChartColors& colours, const PaneRect& priceArea, int32_t cursorX,
                     Canvas& canvas) {
  const int32_t n = BarsOf(record);
  if (n <= 0 || !(priceArea.left < cursorX && cursorX < priceArea.right)) return;
  const uint32_t foreground = colours.values[ChartColors::kForeground];
  const int32_t bottom = priceArea.bottom;
  const int32_t b = BarUnderCursor(record, priceArea, cursorX);
  if (b < 0 || b >= n) return;
  std::string text = " ";
  text += core::StampText(record.bars[b].time);
  text += ' ';
  canvas.SelectFont(kChartFontFace, record.fontSize);
  canvas.SetOpaqueText(true);
  canvas.SetBackgroundColour(foreground);
  canvas.SetTextColour(colours.values[ChartColors::kBackground]);
  const TextSize size = canvas.MeasureText(text);
  canvas.Text(std::max(cursorX - size.width / 2, priceArea.left), bottom + 4, text);
  canvas.SetOpaqueText(false);
}

namespace {

// "+12.50", "-3.00": a profit with its sign, in the account currency.
std::string ProfitText(double profit) {
  // A loss that rounds to nothing is no loss: never "-0.00".
  return Printf("%+.2f", std::fabs(profit) < 0.005 ? 0.0 : profit);
}

// Labels of the trade layer placed one at a time: a label that would cover one placed before it
// moves up a row, so none is hidden behind another; all stay inside the pane.
class LabelPlaces {
 public:
  explicit LabelPlaces(const PaneRect& pane) : pane_(pane) {}
  int32_t Place(int32_t x, int32_t y, int32_t width, int32_t height) {
    y = std::clamp(y, pane_.top + 1, std::max(pane_.bottom - height, pane_.top + 1));
    for (int round = 0; round < 16; ++round) {
      bool clear = true;
      for (const PaneRect& r : placed_)
        if (x < r.right && r.left < x + width && y < r.bottom && r.top < y + height) {
          clear = false;
          y = r.top - height - 1 < pane_.top + 1 ? r.bottom + 1 : r.top - height - 1;
          break;
        }
      if (clear) break;
    }
    placed_.push_back({x, y, x + width, y + height});
    return y;
  }

 private:
  PaneRect pane_;
  std::vector<PaneRect> placed_;
};

const char* LevelName(TradeLevel level) {
  switch (level) {
    case TradeLevel::StopLoss: return "S/L";
    case TradeLevel::TakeProfit: return "T/P";
    case TradeLevel::Price: break;
  }
  return "";
}

}  // namespace

std::string TradeLabelText(const TradeLine& t) {
  std::string text = Printf("#%d %s %.2f", t.ticket, core::TradeTypeName(t.type, true), t.volume / 100.0);
  if (core::IsMarket(t.type)) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict) in the inlined insert of " " + text.
    text += ' ';
    text += ProfitText(t.profit);
    if (!t.note.empty()) {
      text += ", ";
      text += t.note;
    }
  }
  return text;
}

std::vector<TradeCloseBox> PaintTradeLayer(ChartRecord& record, const ChartColors& colours,
                                           const std::vector<TradeLine>& lines, const core::PriceLookup& priceOf,
                                           Canvas& canvas) {
  std::vector<TradeCloseBox> boxes;
  const PaneRect& rect = record.pricePane;
  const PaneScale scale = OverlayScale(record);
  if (!rect.HasArea() || !scale.Valid() || BarsOf(record) <= 0 || lines.empty()) return boxes;
  PaneDrawer d(canvas, colours, record);
  const int32_t h = d.TextHeight();
  const uint32_t back = d.Colour(ChartColors::kBackground);
  const uint32_t fore = d.Colour(ChartColors::kForeground);
  const uint32_t volumes = d.Colour(ChartColors::kVolumes);
  auto inside = [&rect](int32_t y) { return y > rect.top && y < rect.bottom; };
  canvas.SetClip({rect.left + 1, rect.top + 1, rect.right, rect.bottom});
  // Every line first, then the labels over all of them.
  for (const TradeLine& t : lines) {
    const int32_t y = scale.Y(t.openPrice);
    if (inside(y)) {
      d.UsePen(PenStyle::Dashed, d.LineWidth(), volumes);
      d.Line(rect.left + 1, y, rect.right - 1, y);
    }
    d.UsePen(PenStyle::Dashed, 1, fore);
    for (double level : {t.takeProfit, t.stopLoss})
      if (level != 0 && inside(scale.Y(level))) d.Line(rect.left + 1, scale.Y(level), rect.right - 1, scale.Y(level));
  }
  LabelPlaces places(rect);
  d.UseChartFont();
  for (const TradeLine& t : lines) {
    const int32_t y = scale.Y(t.openPrice);
    {
      // Right in the pane, its bottom on the line: the left keeps the overlays' names, the axis
      // the last-price tag. A price outside the range shown keeps its label at that edge, with an
      // arrow toward it, so no open trade goes unseen.
      std::string text = TradeLabelText(t);
      if (y <= rect.top) text += " \u2191";
      else if (y >= rect.bottom) text += " \u2193";
      const int32_t width = canvas.MeasureText(text).width;
      const bool closes = core::IsMarket(t.type);
      const int32_t x = std::max(rect.right - 5 - width - (closes ? h + 2 : 0), rect.left + 5);
      const int32_t top =
          places.Place(x, std::clamp(y, rect.top + 1 + h, rect.bottom - 1) - h, width + (closes ? h + 2 : 0), h);
      // In the line's colour with the background's text, as the price tags are: it stands out
      // from the bars around it.
      d.OpaqueText(x, top, text, volumes, back);
      if (closes) {
        // The × that closes the position, a box of the label's height after its text.
        const PaneRect box{x + width + 2, top, x + width + 2 + h, top + h};
        d.UsePen(PenStyle::Solid, 1, back);
        canvas.FillRect(box, volumes);
        d.Line(box.left, box.top, box.right - 1, box.top);
        d.Line(box.right - 1, box.top, box.right - 1, box.bottom - 1);
        d.Line(box.right - 1, box.bottom - 1, box.left, box.bottom - 1);
        d.Line(box.left, box.bottom - 1, box.left, box.top);
        d.Line(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
        d.Line(box.left + 3, box.bottom - 4, box.right - 3, box.top + 2);
        boxes.push_back({t.ticket, box});
      }
    }
    for (TradeLevel level : {TradeLevel::StopLoss, TradeLevel::TakeProfit}) {
      const double price = LevelPrice(t, level);
      if (price == 0 || !inside(scale.Y(price))) continue;
      std::string text = Printf("#%d %s %.*f", t.ticket, LevelName(level), t.digits, price);
      text += ' ';
      text += ProfitText(ProjectedProfit(t, price, priceOf));
      const int32_t width = canvas.MeasureText(text).width;
      const int32_t x = std::max(rect.right - 5 - width, rect.left + 5);
      // Opaque, so bars under it do not cut through the figures.
      d.OpaqueText(x, places.Place(x, scale.Y(price) - h, width, h), text, back, fore);
    }
  }
  canvas.ClearClip();
  return boxes;
}

void PaintTradeGhosts(ChartRecord& record, const ChartColors& colours, const std::vector<TradeGhost>& ghosts,
                      const core::PriceLookup& priceOf, Canvas& canvas) {
  const PaneRect& rect = record.pricePane;
  const PaneScale scale = OverlayScale(record);
  if (ghosts.empty() || !rect.HasArea() || !scale.Valid()) return;
  PaneDrawer d(canvas, colours, record);
  const int32_t h = d.TextHeight();
  const uint32_t back = d.Colour(ChartColors::kBackground);
  const uint32_t fore = d.Colour(ChartColors::kForeground);
  canvas.SetClip({rect.left + 1, rect.top + 1, rect.right, rect.bottom});
  d.UseChartFont();
  for (const TradeGhost& g : ghosts) {
    const int32_t y = scale.Y(g.price);
    if (y <= rect.top || y >= rect.bottom) continue;
    d.UsePen(PenStyle::Solid, 1, fore);
    d.Line(rect.left + 1, y, rect.right - 1, y);
    const char* name = g.level == TradeLevel::Price ? (core::IsMarket(g.line.type) ? "" : "price") : LevelName(g.level);
    std::string text = Printf(" #%d %s %.*f", g.line.ticket, name, g.line.digits, g.price);
    // A pending order's price carries its profit nowhere; a stop or target what closing there brings.
    if (g.level != TradeLevel::Price) {
      text += ' ';
      text += ProfitText(ProjectedProfit(g.line, g.price, priceOf));
    }
    if (g.waiting) text += " ...";
    text += ' ';
    const int32_t width = canvas.MeasureText(text).width;
    const int32_t x = std::max(rect.left + (rect.right - rect.left - width) / 2, rect.left + 4);
    d.OpaqueText(x, std::max(y - h, rect.top + 1), text, fore, back);
  }
  canvas.ClearClip();
  canvas.SetOpaqueText(false);
}

void PaintTradeNote(const ChartRecord& record, const ChartColors& colours, const std::string& note, Canvas& canvas) {
  const PaneRect& pane = record.pricePane;
  if (note.empty() || !pane.HasArea()) return;
  // Along the bottom of the prices, where neither the feed line nor the symbol's name is.
  canvas.SelectFont(kChartFontFace, record.fontSize);
  canvas.SetOpaqueText(true);
  canvas.SetBackgroundColour(colours.values[ChartColors::kForeground]);
  canvas.SetTextColour(colours.values[ChartColors::kBackground]);
  std::string text = " ";
  text += note;
  text += ' ';
  const TextSize size = canvas.MeasureText(text);
  canvas.SetClip({pane.left + 1, pane.top + 1, pane.right, pane.bottom});
  canvas.Text(std::max(pane.left + (pane.right - pane.left - size.width) / 2, pane.left + 4),
              std::max(pane.bottom - size.height - 3, pane.top + 1), text);
  canvas.ClearClip();
  canvas.SetOpaqueText(false);
}

void PaintSeparatorDrag(const ChartColors& colours, const PaneRect& client, int32_t y, Canvas& canvas) {
  canvas.SelectPen(PenStyle::Solid, 1, colours.values[ChartColors::kForeground]);
  canvas.MoveTo(client.left, y);
  canvas.LineTo(client.right, y);
}

}  // namespace fw::inds
