// The chart state that panes read while they calculate and draw: symbol, period, zoom, the
// visible window and the bar copy of the current paint or recalculation.
// Owned by the chart model; panes get it for the duration of one call only.
#pragma once

#include <array>
#include <cstdint>

#include "core/Bar.h"

namespace fw::inds {

struct PaneRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool HasArea() const { return right > left && bottom > top; }
  bool operator==(const PaneRect&) const = default;
};

// Colour slots of a chart (COLORREF values, 0x00BBGGRR); slots 5..36 are unused.
struct ChartColors {
  enum Slot { kBackground = 0, kForeground = 1, kGrid = 2, kVolumes = 3, kBars = 4, kCount = 37 };
  std::array<uint32_t, kCount> values{};
};

// The bar copy as one array per price, each with the bar count of the record, oldest first:
// the passes that read one or two prices of a bar then go through a fifth or two fifths of the
// memory of whole bars. Not owned; all null when the chart keeps no columns.
struct PriceColumns {
  const double* open = nullptr;
  const double* low = nullptr;
  const double* high = nullptr;
  const double* close = nullptr;
};

// In-memory form of the chart record. The byte image kept in the chart profile belongs to the
// chart model, which maps these fields to their offsets.
struct ChartRecord {
  char symbol[8] = {};
  int32_t period = 60;
  int32_t digits = 0;
  int32_t scaleUnit = 75;
  int32_t screen = 1;
  int32_t zoom = 4;
  int32_t volumes = 0;
  int32_t grid = 1;
  int32_t chartType = 0;
  int32_t autoScroll = 1;
  int32_t chartShift = 0;
  int32_t barCount = 0;
  const core::Bar* bars = nullptr;  // the bar copy, oldest first; not owned
  PriceColumns columns;             // the same bars by price, when kept
  int32_t firstVisible = 1000000;
  int32_t visibleCapacity = 0;
  PaneRect pricePane;
  double priceBottom = 0;
  double priceTop = 0;
  int32_t showDays = 0;
  // Not stored: the prices the user fixed by dragging the price axis (the range follows the
  // visible bars again when fixedScale is 0), and the chart font in tenths of a point.
  int32_t fixedScale = 0;
  double fixedBottom = 0;
  double fixedTop = 0;
  int32_t fontSize = 70;
  int32_t stale = 0;  // not stored: the feed is down, prices are drawn grey
};

}  // namespace fw::inds
