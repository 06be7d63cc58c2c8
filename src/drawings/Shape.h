// An object's outline in pixels for one projection: the segments the painter draws and the hit
// test measures, the anchor points and the labels. Clipping happens here, in doubles, so anchors
// far off the pane never overflow a pixel coordinate. Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "drawings/Drawing.h"
#include "drawings/Projection.h"

namespace fw::drawings {

struct PixelPoint {
  double x = 0;
  double y = 0;
};

struct PixelSegment {
  PixelPoint a, b;
  bool dashed = false;  // drawn dashed whatever the object's style (the Fibonacci diagonal)
};

struct PixelLabel {
  PixelPoint at;  // top left of the text, or its bottom left when `above`
  std::string text;
  bool above = false;  // a level label standing on its line
};

struct Shape {
  std::vector<PixelSegment> segments;  // clipped to the area
  std::vector<PixelLabel> labels;      // Fibonacci level labels and the text of a text object
  std::vector<PixelPoint> anchors;     // one per anchor, unclipped
};

// The pane's drawable inside: the price pane less its frame (as the overlays are clipped).
inds::PaneRect DrawingArea(const inds::PaneRect& pane);

// Cuts the segment to the rectangle [left, right − 1] × [top, bottom − 1]; false when nothing is
// left. `ray` extends it past b without end.
bool ClipSegment(const inds::PaneRect& area, PixelSegment& s, bool ray = false);

// `digits`: decimals of the prices in Fibonacci labels.
Shape ShapeOf(const Drawing& d, const Projection& p, int digits);

// The price of Fibonacci level `level` (a fraction): the second anchor is 0, the first 1.
double FibonacciPrice(const Drawing& d, double level);

}  // namespace fw::drawings
