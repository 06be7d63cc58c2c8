/*
 * Turns a drawing into pixel geometry for one projection. ShapeOf first projects the anchors, then
 * builds the lines of the drawing's kind from those points and passes each through ClipSegment,
 * which shortens it to the pane's inside or rejects it. Anchors and text positions stay unclipped.
 * Nothing is kept between calls.
 */
#include "drawings/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fw::drawings {

namespace {

PixelPoint At(const Projection& p, const Anchor& a) { return {p.X(a.time), p.Y(a.price)}; }

// A line wholly outside leaves no entry, so a segment's index does not tell which part of the
// object it is.
void Add(Shape& s, const inds::PaneRect& area, PixelSegment seg, bool ray = false) {
  if (ClipSegment(area, seg, ray)) s.segments.push_back(seg);
}

// Level 0.618 at price 1.2345 with 4 digits reads "61.8 (1.2345)". A text too long for the buffer
// is cut by snprintf.
std::string LevelText(double level, double price, int digits) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.1f (%.*f)", level * 100.0, std::clamp(digits, 0, 10), price);
  return buf;
}

}  // namespace

inds::PaneRect DrawingArea(const inds::PaneRect& pane) {
  return {pane.left + 1, pane.top + 1, pane.right - 1, pane.bottom};
}

// Works in place, and changes `s` only when it returns true.
bool ClipSegment(const inds::PaneRect& area, PixelSegment& s, bool ray) {
  const double left = area.left, top = area.top, right = area.right - 1, bottom = area.bottom - 1;
  if (right < left || bottom < top) return false;
  for (double v : {s.a.x, s.a.y, s.b.x, s.b.y})
    if (!std::isfinite(v)) return false;
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  // A ray of zero length has no direction and is dropped.
  if (dx == 0 && dy == 0) {
    // A point: kept when inside, so that a zero-length object still shows where it is.
    return !ray && s.a.x >= left && s.a.x <= right && s.a.y >= top && s.a.y <= bottom;
  }
  // Liang–Barsky: the parameter range of a + t·(b − a) inside each of the four edges.
  double t0 = 0, t1 = ray ? 1e18 : 1;
  // A negative p means the line enters through that edge, a positive one that it leaves, and zero
  // that it runs parallel, where a negative q puts it outside. With column limits 0 and 9, a line
  // from x = −5 to 15 enters at t = 0.25 and leaves at 0.7, giving 0 to 9.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.a.x - left, right - s.a.x, s.a.y - top, bottom - s.a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The start is copied because s.a is overwritten before s.b is computed from it.
  const PixelPoint a = s.a;
  s.a = {a.x + t0 * dx, a.y + t0 * dy};
  s.b = {a.x + t1 * dx, a.y + t1 * dy};
  return true;
}

// Anchors at 1.2 and 1.1 give 1.15 for level 0.5; a level above 1 runs on past the first anchor,
// 1.618 giving 1.2618.
double FibonacciPrice(const Drawing& d, double level) {
  return d.anchors[1].price + (d.anchors[0].price - d.anchors[1].price) * level;
}

Shape ShapeOf(const Drawing& d, const Projection& p, int digits) {
  Shape s;
  if (!p.Valid()) return s;
  const inds::PaneRect area = DrawingArea(p.Pane());
  for (int i = 0; i < AnchorCount(d.kind); ++i) s.anchors.push_back(At(p, d.anchors[size_t(i)]));
  const PixelPoint a = s.anchors.empty() ? PixelPoint{} : s.anchors[0];
  const PixelPoint b = s.anchors.size() > 1 ? s.anchors[1] : a;
  switch (d.kind) {
    case DrawingKind::HorizontalLine: Add(s, area, {{double(area.left), a.y}, {double(area.right), a.y}}); break;
    case DrawingKind::VerticalLine: Add(s, area, {{a.x, double(area.top)}, {a.x, double(area.bottom)}}); break;
    case DrawingKind::TrendLine: Add(s, area, {a, b}); break;
    case DrawingKind::Ray: Add(s, area, {a, b}, true); break;
    case DrawingKind::Channel: {
      const PixelPoint c = s.anchors[2];
      Add(s, area, {a, b});
      // The parallel through the third anchor, measured on the screen so it stays parallel there.
      PixelPoint shift{0, 0};
      // With a (0, 0), b (10, 10) and c (4, 10), the base line is at 4 under c, so the parallel is
      // shifted by 6 rows. A vertical base has no slope to divide by and shifts sideways.
      if (b.x != a.x) shift.y = c.y - (a.y + (b.y - a.y) * (c.x - a.x) / (b.x - a.x));
      else shift.x = c.x - a.x;
      Add(s, area, {{a.x + shift.x, a.y + shift.y}, {b.x + shift.x, b.y + shift.y}});
      break;
    }
    case DrawingKind::Fibonacci: {
      // The `true` here is the segment's dashed flag, not Add's ray argument.
      Add(s, area, {a, b, true});
      const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
      for (double level : d.levels) {
        const double price = FibonacciPrice(d, level);
        const double y = p.Y(price);
        PixelSegment seg{{x0, y}, {x1, y}};
        // Skipping here drops the label too, and a level that stays has its label at the clipped
        // left end, so it starts inside the area.
        if (!ClipSegment(area, seg)) continue;
        s.segments.push_back(seg);
        s.labels.push_back({{seg.a.x + 2, y - 1}, LevelText(level, price, digits), true});
      }
      break;
    }
    case DrawingKind::Rectangle: {
      const PixelPoint c{a.x, b.y}, e{b.x, a.y};
      Add(s, area, {a, e});
      Add(s, area, {e, b});
      Add(s, area, {b, c});
      Add(s, area, {c, a});
      break;
    }
    case DrawingKind::Text: s.labels.push_back({a, d.text, false}); break;
  }
  return s;
}

}  // namespace fw::drawings
