// A small chart painted pane by pane through a canvas: 150 candles of a fixed random walk with
// Moving Average, Alligator, Parabolic SAR and Fractals over the prices, MACD and RSI panes
// below, and the crosshair over the price pane. Shared by the golden images and the benchmark;
// laid out as the chart model lays out a client area with three panes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/Bar.h"
#include "inds/ChartModel.h"
#include "inds/ChartRecord.h"
#include "inds/IndMain.h"
#include "inds/PaneLayout.h"
#include "inds/Indicator.h"
#include "inds/IndicatorFactory.h"
#include "support/RandomWalk.h"

namespace fw::test {

// Hourly candles drifting slightly upwards; the golden images depend on their exact sequence.
inline std::vector<core::Bar> SceneWalk(int n) {
  return RandomWalk(n, {.seed = 2024,
                        .start = 1.2345,
                        .firstTime = 1700000000,
                        .seconds = 3600,
                        .move = 0.003,
                        .centre = 0.48,
                        .wick = 0.001,
                        .volumeBase = 10,
                        .volumeSpan = 90});
}

// Colours of "Green On Black" (0) and "Black On White" (1), as the chart model applies them.
inline inds::ChartColors SchemeColours(int scheme) {
  inds::ChartColors c;
  inds::ApplyScheme(scheme, c);
  return c;
}

struct ChartScene {
  std::vector<core::Bar> bars;
  inds::ChartRecord record;
  std::vector<std::unique_ptr<inds::Indicator>> panes;
  inds::PaneRect client;

  // A client area of width × height; the newest `visible` bars are shown (all slots when 0).
  ChartScene(int32_t width, int32_t height, int barCount, int32_t zoom, int32_t visible = 0)
      : bars(SceneWalk(barCount)), client{0, 0, width, height} {
    std::snprintf(record.symbol, sizeof record.symbol, "EURUSD");
    record.period = 60;
    record.digits = 4;
    record.zoom = zoom;
    record.chartType = 1;
    record.bars = bars.data();
    record.barCount = int32_t(bars.size());
    // The price pane, the four overlays in it and two separate panes, laid out as the model does.
    std::vector<inds::PaneSlot> kinds = {{inds::PaneKind::Price, 0}};
    panes.push_back(std::make_unique<inds::IndMain>());
    int row = 5;
    for (const char* name : {"Moving Average", "Alligator", "Parabolic SAR", "Fractals"}) {
      panes.push_back(inds::MakeIndicatorKind(name));
      panes.back()->SetLabelRow(row);
      row += panes.back()->LabelRows();
      kinds.push_back({inds::PaneKind::Overlay, 0});
    }
    for (const char* name : {"MACD", "RSI"}) {
      panes.push_back(inds::MakeIndicatorKind(name));
      kinds.push_back({inds::PaneKind::Separate, 0});
    }
    const inds::PaneLayout layout = inds::LayOutPanes(client, zoom, kinds);
    record.visibleCapacity = layout.visibleCapacity;
    record.firstVisible = std::max(0, record.barCount - (visible > 0 ? visible : record.visibleCapacity));
    for (size_t i = 0; i < panes.size(); ++i)
      if (kinds[i].kind != inds::PaneKind::Overlay) panes[i]->SetRect(layout.panes[i]);
  }

  // The model's paint without the time axis: background with the panes' frames and grids, the
  // panes, then the cursor over them.
  void Paint(inds::Canvas& canvas, const inds::ChartColors& colours, int32_t cursorX = -1, int32_t cursorY = -1) {
    canvas.FillRect(client, colours.values[inds::ChartColors::kBackground]);
    for (auto& p : panes) p->DrawGrid(canvas, colours, record);
    for (auto& p : panes) p->Draw(canvas, colours, record);
    if (cursorX < 0 || cursorY < 0) return;
    for (auto& p : panes) p->DrawCursorValues(canvas, colours, record, cursorX, cursorY);
  }
};

}  // namespace fw::test
