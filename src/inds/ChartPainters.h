// The painters of the chart's own elements besides its panes, each taking the record of the
// paint (its bars attached), the colours and a canvas; pure drawing, no state.
#pragma once

#include <cstdint>
#include <string>

#include "inds/Canvas.h"
#include "inds/ChartRecord.h"

namespace fw::inds {

// Pixels per bar: the record's zoom when it is one of 1, 2, 4, 8, 16, else 1.
inline int32_t SlotWidth(const ChartRecord& r) {
  const int32_t z = r.zoom;
  return z == 1 || z == 2 || z == 4 || z == 8 || z == 16 ? z : 1;
}

// The trade layer: the account's trades on this chart's symbol over the prices (a dashed line in
// the volumes colour at the open price with "#ticket type" on it, red dashed lines at stop loss
// and take profit), in the price pane's rectangle and range of this paint, over its bars.
void PaintTradeLayer(ChartRecord& record, const ChartColors& colours, Canvas& canvas);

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
