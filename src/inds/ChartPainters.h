// The painters of the chart's own elements besides its panes, each taking the record of the
// paint (its bars attached), the colours and a canvas; pure drawing, no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inds/Canvas.h"
#include "inds/ChartRecord.h"
#include "inds/TradeLayer.h"

namespace fw::inds {

// Pixels per bar: the record's zoom when it is one of 1, 2, 4, 8, 16, else 1.
inline int32_t SlotWidth(const ChartRecord& r) {
  const int32_t z = r.zoom;
  return z == 1 || z == 2 || z == 4 || z == 8 || z == 16 ? z : 1;
}

// The trade layer over the prices, in the price pane's rectangle and range of this paint: each
// position's and pending order's line at its price (dashed, volumes colour) with its label
// ("#7 buy 1.00 +12.50", a position's with a × that closes it), its stop loss and take profit
// (dashed, foreground) labelled with the profit closing there would bring. Labels stand at the
// right of the prices (the overlays' names keep the left, the last-price tag the axis) and never
// cover one another; a price outside the range shown keeps its label at that edge with an arrow
// (↑ above, ↓ below). Returns where the ×s are.
struct TradeCloseBox {
  int32_t ticket = 0;
  PaneRect box;
};
std::vector<TradeCloseBox> PaintTradeLayer(ChartRecord& record, const ChartColors& colours,
                                           const std::vector<TradeLine>& lines, const core::PriceLookup& priceOf,
                                           Canvas& canvas);
// A position's or order's label text.
std::string TradeLabelText(const TradeLine& line);
// Levels being dragged or waiting for the server: a solid line with the rounded price and what
// closing there would bring.
void PaintTradeGhosts(ChartRecord& record, const ChartColors& colours, const std::vector<TradeGhost>& ghosts,
                      const core::PriceLookup& priceOf, Canvas& canvas);
// Why the last change from the chart was refused, along the bottom of the prices; nothing when empty.
void PaintTradeNote(const ChartRecord& record, const ChartColors& colours, const std::string& note, Canvas& canvas);

// A pane's frame in the axis pen and, with the grid on, its vertical grid lines (dashed, grid
// colour) every 32 pixels from left + 33.
void PaintPaneGrid(ChartRecord& record, const ChartColors& colours, const PaneRect& pane, Canvas& canvas);

// Prices while the feed is down.
inline constexpr uint32_t kStaleGrey = 0x808080;

// The price pane's scale beside and under its prices, from the range this paint gave the record
// (pricePane, priceBottom, priceTop), each part where it stands in the pane's drawing. Levels
// are steps of 5 points at least 32 pixels apart. Under the bars: with the grid on, a dashed line
// at each level, and the bid's line across the prices (solid, grid colour). Beside the prices:
// a tick and a label at each level, then the bid tag (the last close, boxed in the foreground
// colour, grey while the feed is down). The tag wins: a label it would cover is an empty text,
// not none, so a tick that moves the tag keeps the frame's calls in step and only the labels
// that changed are painted again. Nothing without bars or a range.
void PaintPriceGrid(ChartRecord& record, const ChartColors& colours, Canvas& canvas);
void PaintPriceAxis(ChartRecord& record, const ChartColors& colours, Canvas& canvas);
// The data window over the prices: a framed box of name and value lines in the top right corner
// of the price pane, or in its bottom left one while the cursor (x, y) is over the top right.
// Returns the box; nothing (an empty box) without rows.
PaneRect PaintDataWindow(ChartRecord& record, const ChartColors& colours, const std::vector<DataRow>& rows, int32_t x,
                         int32_t y, Canvas& canvas);

// Labels and ticks below the price area, from the visible bars.
void PaintTimeAxis(const ChartRecord& record, const ChartColors& colours, const PaneRect& priceArea, Canvas& canvas);
// The time of the bar under cursor x, on the time axis, opaque in the foreground colour.
void PaintCursorTime(const ChartRecord& record, const ChartColors& colours, const PaneRect& priceArea, int32_t cursorX,
                     Canvas& canvas);
// Zoomed out beyond the whole history: says why the right of the prices stays empty.
void PaintWholeHistoryNote(const ChartRecord& record, const ChartColors& colours, Canvas& canvas);
// The feed's health across the top of the price pane; nothing for an empty line.
void PaintFeedLine(const ChartRecord& record, const ChartColors& colours, const std::string& line, Canvas& canvas);
// The line that follows a separator drag across the client area.
void PaintSeparatorDrag(const ChartColors& colours, const PaneRect& client, int32_t y, Canvas& canvas);

}  // namespace fw::inds
