/*
 * Finds which part of a drawing lies under the pointer by measuring pixel distances to its
 * projected shape. HitTopmost walks the list from its end and asks HitTest about each object;
 * HitTest tries anchors, then segments, then label boxes, and the first match ends the search.
 */
#include "drawings/HitTest.h"

#include <cmath>

#include "drawings/DrawingPainter.h"
#include "drawings/Shape.h"

namespace fw::drawings {

double SegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // A segment whose ends coincide gives no direction to project on; t = 0 measures to that one
  // point and avoids dividing by zero.
  double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
  // Clamping keeps the nearest point on the segment: for (0,0) to (10,0) and the pointer (13,4), t
  // goes from 1.3 to 1 and the distance is 5, not 4.
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

Hit HitTest(const Drawing& d, const Projection& p, double x, double y, const HitOptions& options) {
  if (d.style.hidden || !p.Valid()) return {};
  const inds::PaneRect area = DrawingArea(p.Pane());
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return {};
  const Shape shape = ShapeOf(d, p, options.digits);
  const double tol = options.tolerance;
  for (size_t i = 0; i < shape.anchors.size(); ++i) {
    // A horizontal line's anchor only says where it was put; any point of it is its body.
    if (d.kind == DrawingKind::HorizontalLine || d.kind == DrawingKind::VerticalLine) break;
    if (std::hypot(x - shape.anchors[i].x, y - shape.anchors[i].y) <= tol) return {HitPart::Anchor, int(i), d.id};
  }
  for (const PixelSegment& s : shape.segments)
    if (SegmentDistance(x, y, s.a.x, s.a.y, s.b.x, s.b.y) <= tol) return {HitPart::Body, -1, d.id};
  for (const PixelLabel& label : shape.labels) {
    if (label.text.empty()) continue;
    const inds::TextSize size =
        options.measure ? options.measure(label.text) : inds::TextSize{int32_t(label.text.size()) * 7, 13};
    const inds::PaneRect box = LabelBox(label, size);
    if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) return {HitPart::Body, -1, d.id};
  }
  return {};
}

Hit HitTopmost(const std::vector<Drawing>& drawings, const Projection& p, double x, double y,
               const HitOptions& options) {
  for (auto it = drawings.rbegin(); it != drawings.rend(); ++it) {
    const Hit hit = HitTest(*it, p, x, y, options);
    if (hit.part != HitPart::None) return hit;
  }
  return {};
}

}  // namespace fw::drawings
