/*
 * Turns each visible drawing into canvas calls. PaintDrawings sets the clip and passes the objects
 * one by one to PaintOne, which gets the geometry in pixels from ShapeOf, then draws the segments,
 * the labels and, for the selected object, the handles, so that handles cover the lines. Pixel
 * rounds the coordinates on their way to the canvas.
 */
#include "drawings/DrawingPainter.h"

#include <algorithm>
#include <cmath>

namespace fw::drawings {

namespace {

// Clipped points are inside the pane; anchors and labels may lie anywhere, and stay far outside.
int32_t Pixel(double v) {
  // Tested before the clamp, which would let NaN through to lround. The bound of 2^30 is half the
  // int32_t range and leaves room to add a text size or a handle without overflow.
  if (!std::isfinite(v)) return -(1 << 30);
  return int32_t(std::lround(std::clamp(v, -double(1 << 30), double(1 << 30))));
}

void PaintOne(inds::Canvas& c, const Projection& p, const Drawing& d, const PaintOptions& o) {
  const Shape shape = ShapeOf(d, p, o.digits);
  const uint32_t colour = d.style.colour & 0xFFFFFF;
  const auto style = d.style.line == LineStyle::Dashed ? inds::PenStyle::Dashed : inds::PenStyle::Solid;
  for (const PixelSegment& s : shape.segments) {
    c.SelectPen(s.dashed ? inds::PenStyle::Dashed : style, s.dashed ? 1 : d.style.width, colour);
    const int32_t x0 = Pixel(s.a.x), y0 = Pixel(s.a.y), x1 = Pixel(s.b.x), y1 = Pixel(s.b.y);
    c.MoveTo(x0, y0);
    if (x0 == x1 && y0 == y1) c.LineTo(x1 + 1, y1);  // the end point is left out: one pixel needs two
    else c.LineTo(x1, y1);
  }
  if (!shape.labels.empty()) {
    c.SelectFont(o.face, o.fontSize);
    c.SetTextColour(colour);
    c.SetOpaqueText(false);
    for (const PixelLabel& label : shape.labels) {
      if (label.text.empty()) continue;
      const inds::PaneRect box = LabelBox(label, c.MeasureText(label.text));
      c.Text(box.left, box.top, label.text);
    }
  }
  // Id 0 is an object not yet stored and also means no selection, so without the first test such
  // an object would get handles.
  if (d.id != 0 && d.id == o.selected) {
    // With a handle of 5, half is 2 and the square runs from x - 2 up to x + 3, five pixels
    // centred on the anchor.
    const int32_t half = o.handle / 2;
    const inds::PaneRect area = DrawingArea(p.Pane());
    // A horizontal or vertical line is selected along its whole length: its handle stays in view.
    const bool alongX = d.kind == DrawingKind::HorizontalLine, alongY = d.kind == DrawingKind::VerticalLine;
    for (const PixelPoint& a : shape.anchors) {
      const double ax = alongX ? std::clamp(a.x, double(area.left), double(area.right - 1)) : a.x;
      const double ay = alongY ? std::clamp(a.y, double(area.top), double(area.bottom - 1)) : a.y;
      const int32_t x = Pixel(ax), y = Pixel(ay);
      c.FillRect({x - half, y - half, x - half + o.handle, y - half + o.handle}, colour);
    }
  }
}

}  // namespace

inds::PaneRect LabelBox(const PixelLabel& label, const inds::TextSize& size) {
  const int32_t x = Pixel(label.at.x), y = Pixel(label.at.y);
  const int32_t top = label.above ? y - size.height : y;
  return {x, top, x + size.width, top + size.height};
}

void PaintDrawings(inds::Canvas& canvas, const Projection& p, const std::vector<Drawing>& drawings,
                   const PaintOptions& options) {
  if (!p.Valid()) return;
  canvas.SetClip(DrawingArea(p.Pane()));
  for (const Drawing& d : drawings)
    if (!d.style.hidden) PaintOne(canvas, p, d, options);
  canvas.ClearClip();
}

}  // namespace fw::drawings
