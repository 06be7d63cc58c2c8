// The chart's own painters: time axis, cursor time tag, whole-history note, feed line, separator drag.
#include "inds/ChartPainters.h"

#include <algorithm>
#include <strings.h>
#include <vector>

#include "core/TimeStamp.h"
#include "core/TradeTypes.h"
#include "inds/ChartTrades.h"
#include "inds/PaneDraw.h"
#include "inds/PenCollector.h"
#include "inds/TimeAxis.h"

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
  const int32_t zoom = SlotWidth(record);
  const int32_t bottom = priceArea.bottom;
  const int64_t b = int64_t(std::max(record.firstVisible, 0)) + (cursorX - priceArea.left) / zoom;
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

void PaintTradeLayer(ChartRecord& record, const ChartColors& colours, Canvas& canvas) {
  constexpr uint32_t kRed = 0x0000FF;
  std::vector<TradeLine> trades;
  const PaneRect& rect = record.pricePane;
  const PaneScale scale = OverlayScale(record);
  if (!rect.HasArea() || !scale.Valid() || BarsOf(record) <= 0 || !ChartTradeLines(trades) || trades.empty()) return;
  PaneDrawer d(canvas, colours, record);
  const int32_t h = d.TextHeight();
  canvas.SetClip({rect.left + 1, rect.top + 1, rect.right, rect.bottom});
  for (const TradeLine& t : trades) {
    if (strcasecmp(t.symbol.c_str(), record.symbol) != 0) continue;
    const int32_t y = scale.Y(t.openPrice);
    if (y > rect.bottom || y < rect.top) continue;
    d.UsePen(PenStyle::Dashed, d.LineWidth(), d.Colour(ChartColors::kVolumes));
    d.Line(rect.left + 1, y, rect.right - 1, y);
    d.UseChartFont();
    d.PlainText(rect.left + 5, y - h, Printf("#%d %s", t.ticket, core::TradeTypeName(t.type, false)),
                d.Colour(ChartColors::kVolumes));
    if (t.stopLoss == 0 && t.takeProfit == 0) continue;
    d.UsePen(PenStyle::Dashed, 1, kRed);
    for (double level : {t.takeProfit, t.stopLoss})
      if (level != 0) d.Line(rect.left + 1, scale.Y(level), rect.right - 1, scale.Y(level));
  }
  canvas.ClearClip();
}

void PaintSeparatorDrag(const ChartColors& colours, const PaneRect& client, int32_t y, Canvas& canvas) {
  canvas.SelectPen(PenStyle::Solid, 1, colours.values[ChartColors::kForeground]);
  canvas.MoveTo(client.left, y);
  canvas.LineTo(client.right, y);
}

}  // namespace fw::inds
