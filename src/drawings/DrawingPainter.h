// Paints drawings on a chart's price pane through the chart's canvas, in the layer between the
// trades and the crosshair. Call on the thread that owns the canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drawings/Drawing.h"
#include "drawings/Projection.h"
#include "drawings/Shape.h"
#include "inds/Canvas.h"

namespace fw::drawings {

struct PaintOptions {
  uint32_t selected = 0;  // the object whose anchors get handles; 0 for none
  int digits = 5;         // decimals of prices in labels
  std::string face = "Tahoma";
  int32_t fontSize = 80;  // tenths of a point
  int32_t handle = 5;     // side of an anchor handle in pixels
};

// The text box of a label as `measure` sizes it (left, top, right, bottom).
inds::PaneRect LabelBox(const PixelLabel& label, const inds::TextSize& size);

// Every visible object in order (the last on top), clipped to the pane; the canvas's clip is
// cleared afterwards. Nothing is drawn when the projection is not valid.
void PaintDrawings(inds::Canvas& canvas, const Projection& p, const std::vector<Drawing>& drawings,
                   const PaintOptions& options);

}  // namespace fw::drawings
