/*
 * Turns pointer positions into anchors, and anchors into changed copies of a drawing; the drawing
 * passed in is not modified. Placing gathers one anchor per click, while Preview fills the rest
 * from the pointer.
 */
#include "drawings/Placement.h"

#include <algorithm>
#include <cmath>

namespace fw::drawings {

MagnetMode EffectiveMagnet(MagnetMode mode, bool invert) {
  if (!invert) return mode;
  return mode == MagnetMode::Off ? MagnetMode::Strong : MagnetMode::Off;
}

Anchor AnchorAt(const Projection& p, double x, double y, MagnetMode mode, bool invert, double weakPixels) {
  Anchor a{p.BarTime(x), p.Price(y)};
  const MagnetMode m = EffectiveMagnet(mode, invert);
  if (m == MagnetMode::Off) return a;
  const std::optional<core::Bar> bar = p.BarAt(x);
  if (!bar) return a;
  double best = bar->open;
  double bestDistance = std::fabs(p.Y(bar->open) - y);
  // The strict comparison below keeps the earlier price on a tie, in the order open, high, low,
  // close.
  for (double price : {bar->high, bar->low, bar->close}) {
    const double distance = std::fabs(p.Y(price) - y);
    if (distance < bestDistance) {
      best = price;
      bestDistance = distance;
    }
  }
  // Strong snaps at any distance; otherwise, with weakPixels 8, a price 6 pixels away snaps and
  // one 9 away does not.
  if (m == MagnetMode::Strong || bestDistance <= weakPixels) {
    a.time = bar->time;
    a.price = best;
  }
  return a;
}

Drawing Moved(const Drawing& d, const Projection& p, double x0, double y0, double x1, double y1) {
  Drawing out = d;
  // One shift, taken between the two pointer positions, is applied to every anchor, so the object
  // keeps its shape unless a time is clamped.
  const int64_t dt = p.BarTime(x1) - p.BarTime(x0);
  const double dp = p.Price(y1) - p.Price(y0);
  for (int i = 0; i < AnchorCount(d.kind); ++i) {
    Anchor& a = out.anchors[size_t(i)];
    if (d.kind != DrawingKind::HorizontalLine) a.time = std::clamp(a.time + dt, -kMaxAnchorTime, kMaxAnchorTime);
    if (d.kind != DrawingKind::VerticalLine) a.price += dp;
  }
  return out;
}

Drawing Reshaped(const Drawing& d, int index, const Anchor& at) {
  Drawing out = d;
  if (index >= 0 && index < AnchorCount(d.kind)) out.anchors[size_t(index)] = at;
  return out;
}

Placing::Placing(DrawingKind kind, DrawingStyle style) : kind_(kind), drawing_(MakeDrawing(kind, {}, style)) {}

bool Placing::Click(const Anchor& at) {
  // Clicks after the last anchor change nothing.
  if (!Done()) drawing_.anchors[size_t(placed_++)] = at;
  return Done();
}

Drawing Placing::Preview(const Anchor& pointer) const {
  Drawing d = drawing_;
  for (int i = placed_; i < AnchorCount(kind_); ++i) d.anchors[size_t(i)] = pointer;
  return d;
}

}  // namespace fw::drawings
