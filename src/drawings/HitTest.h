// Which object, and which part of it, lies under the pointer. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drawings/Drawing.h"
#include "drawings/Projection.h"
#include "inds/Canvas.h"

namespace fw::drawings {

enum class HitPart { None, Body, Anchor };

struct Hit {
  HitPart part = HitPart::None;
  int anchor = -1;  // for HitPart::Anchor: which one
  uint32_t id = 0;  // HitTopmost: the object's id
  bool operator==(const Hit&) const = default;
};

struct HitOptions {
  double tolerance = 4;  // pixels from a line or an anchor
  // Sizes a label as the painter's canvas would; without one, 7 pixels a byte and 13 high.
  std::function<inds::TextSize(const std::string&)> measure;
  int digits = 5;  // as painted (the width of Fibonacci labels)
};

// Distance from (x, y) to the segment a–b.
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by);

// An anchor before the body: the handle wins where both are near. A hidden object, or a point
// outside the pane, is never hit.
Hit HitTest(const Drawing& d, const Projection& p, double x, double y, const HitOptions& options = {});

// The topmost object hit (the last of the list that is), with its id; None when there is none.
Hit HitTopmost(const std::vector<Drawing>& drawings, const Projection& p, double x, double y,
               const HitOptions& options = {});

}  // namespace fw::drawings
