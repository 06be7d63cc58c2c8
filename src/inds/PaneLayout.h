// Where the panes of a chart stand: the price area inside the client rectangle (room for the
// price axis on the right and the time axis below), how many bar slots it holds at a zoom, and
// the rectangle of each pane, the price pane on top and the separate panes below it, each with
// its own height adjustment from separator drags. Overlays draw in the price pane and get none.
// A pure function: the chart model, the tests and the benchmarks all lay panes out through it.
#pragma once

#include <cstdint>
#include <vector>

#include "inds/ChartRecord.h"
#include "inds/Indicator.h"

namespace fw::inds {

struct PaneSlot {
  PaneKind kind = PaneKind::Price;
  int32_t heightAdjust = 0;
};

struct PaneLayout {
  PaneRect priceArea;
  int32_t visibleCapacity = 0;
  std::vector<PaneRect> panes;  // one per slot, in slot order; empty rectangles for overlays
};

// At most this many panes share the height below the price pane; more get what is left.
inline constexpr int kMaxSeparateShare = 12;

// The layout for `client` at `zoom` (pixels per bar), with room for axis labels in a chart font of
// `fontSize` tenths of a point (40 pixels for the price axis and 16 for the time axis at 7 points,
// more in proportion for a larger font). Without any pane that is not an overlay there is nothing
// to lay out: everything stays empty.
PaneLayout LayOutPanes(const PaneRect& client, int32_t zoom, const std::vector<PaneSlot>& kinds, int32_t fontSize = 70);

}  // namespace fw::inds
