// A chart record ready to paint: bars, zoom, the visible window and the price pane, with the
// colours of the green-on-black scheme, and the panes drawn into a recording canvas.
#pragma once

#include <cstdio>
#include <memory>

#include "Fixture.h"
#include "RecordingCanvas.h"
#include "inds/IndMain.h"

namespace fw::inds::test {

inline constexpr uint32_t kBack = 0x000000;
inline constexpr uint32_t kFore = 0xFFFFFF;
inline constexpr uint32_t kGrid = 0x998877;
inline constexpr uint32_t kVolumes = 0x32CD32;
inline constexpr uint32_t kBarColour = 0x00FF00;

inline ChartColors GreenOnBlack() {
  ChartColors c;
  c.values[ChartColors::kBackground] = kBack;
  c.values[ChartColors::kForeground] = kFore;
  c.values[ChartColors::kGrid] = kGrid;
  c.values[ChartColors::kVolumes] = kVolumes;
  c.values[ChartColors::kBars] = kBarColour;
  return c;
}

struct Paint {
  Bars bars;
  ChartRecord record;
  ChartColors colours = GreenOnBlack();
  IndMain main;
  RecordingCanvas canvas;

  // Price pane (left, top, right, bottom); the capacity follows from its width and the zoom.
  Paint(Bars b, PaneRect pane, int32_t zoom = 4, int32_t digits = 4) : bars(std::move(b)) {
    record = RecordOf(bars);
    record.digits = digits;
    record.zoom = zoom;
    record.visibleCapacity = (pane.right - pane.left - 2) / zoom;
    record.firstVisible = 0;
    main.SetRect(pane);
  }
  // A pane as the model draws it: its frame and grid, then the pane.
  void DrawMain() { Draw(main); }
  void Draw(Indicator& pane) {
    pane.DrawGrid(canvas, colours, record);
    pane.Draw(canvas, colours, record);
  }
  void Cursor(Indicator& pane, int32_t x, int32_t y) { pane.DrawCursorValues(canvas, colours, record, x, y); }
};

inline Pen SolidPen(uint32_t colour, int32_t width = 1) { return {PenStyle::Solid, width, colour}; }
inline Pen DashedPen(uint32_t colour, int32_t width = 1) { return {PenStyle::Dashed, width, colour}; }

// A bar with the given prices at time t, in the order they are read on a chart.
inline core::Bar MakeBar(int32_t t, double open, double high, double low, double close, int32_t volume = 10) {
  return core::MakeBar(t, open, low, high, close, volume);
}

}  // namespace fw::inds::test
