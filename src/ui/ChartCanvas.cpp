/*
 * Draws the chart's device-style calls on a QImage through one QPainter. The pen and font live in
 * the painter, while the brush, text colours and current point are kept here and applied by the
 * calls that need them. Rectangles exclude their right and bottom edges, and a line excludes its
 * end point, so coordinates are adjusted before they reach Qt.
 */
#include "ui/ChartCanvas.h"

#include <QFontMetrics>

#include "ui/UiFonts.h"
#include "ui/UiText.h"

namespace fw::ui {

// Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

ChartCanvas::ChartCanvas(QImage& image) : painter_(&image) {
  pen_.setCapStyle(Qt::FlatCap);
  painter_.setPen(pen_);
  painter_.setFont(Tahoma(7));
}

void ChartCanvas::SelectPen(inds::PenStyle style, int32_t width, uint32_t colour) {
  // A width of 0 or less becomes 1.
  pen_ = QPen(FromColorRef(colour), std::max(width, 1), style == inds::PenStyle::Dashed ? Qt::DashLine : Qt::SolidLine,
              Qt::FlatCap);
  painter_.setPen(pen_);
}

void ChartCanvas::SelectBrush(uint32_t colour) { brush_ = FromColorRef(colour); }

// The size is in tenths: 85 gives 8.5. The font name is ignored and Tahoma is used.
void ChartCanvas::SelectFont(const std::string&, int32_t size) { painter_.setFont(Tahoma(std::max(size, 1) / 10.0)); }

void ChartCanvas::SetTextColour(uint32_t colour) { text_ = FromColorRef(colour); }
void ChartCanvas::SetBackgroundColour(uint32_t colour) { background_ = FromColorRef(colour); }
void ChartCanvas::SetOpaqueText(bool opaque) { opaque_ = opaque; }

void ChartCanvas::MoveTo(int32_t x, int32_t y) { at_ = QPoint(x, y); }

void ChartCanvas::LineTo(int32_t x, int32_t y) {
  const QPoint to(x, y);
  // The end point is left out, as on the device: step one pixel back along the longer axis.
  const int dx = x - at_.x();
  const int dy = y - at_.y();
  // A line to the current point draws nothing.
  if (dx != 0 || dy != 0) {
    QPoint last = to;
    // From (0,0) to (10,3) the x axis is longer, so the line is drawn to (9,3). Equal lengths
    // count as horizontal.
    if (std::abs(dx) >= std::abs(dy))
      last.rx() -= dx > 0 ? 1 : -1;
    else
      last.ry() -= dy > 0 ? 1 : -1;
    // A one-pixel step, such as (5,5) to (6,5), leaves start and end equal, so it is drawn as a
    // point.
    if (pen_.width() <= 1 && at_ == last)
      painter_.drawPoint(at_);
    else
      painter_.drawLine(at_, last);
  }
  // The position is the full end point, so the next segment draws the pixel left out here.
  at_ = to;
}

void ChartCanvas::Rectangle(const inds::PaneRect& r) {
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
  painter_.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), brush_);
  // Qt's outline reaches one pixel past the given width: left 10 and right 20 need width 9 to
  // cover pixels 10 to 19, the same as the fill.
  painter_.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
}

void ChartCanvas::Ellipse(const inds::PaneRect& r) {
  // The brush is set only inside save and restore; left in the painter, it would also fill the
  // outline drawn by Rectangle.
  painter_.save();
  painter_.setBrush(brush_);
  painter_.drawEllipse(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
  painter_.restore();
}

void ChartCanvas::FillRect(const inds::PaneRect& r, uint32_t colour) {
  painter_.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), FromColorRef(colour));
}

void ChartCanvas::Text(int32_t x, int32_t y, const std::string& text) {
  const QString s = FromAnsi(text);
  const QFontMetrics m(painter_.font());
  // y is the top of the text, but drawText expects the baseline, hence the ascent added below.
  const QRect box(x, y, m.horizontalAdvance(s), m.height());
  if (opaque_) painter_.fillRect(box, background_);
  painter_.save();
  // The text colour replaces the pen, and restore brings back the line pen for later drawing.
  painter_.setPen(text_);
  painter_.drawText(QPoint(x, y + m.ascent()), s);
  painter_.restore();
}

inds::TextSize ChartCanvas::MeasureText(const std::string& text) {
  const QFontMetrics m(painter_.font());
  return {m.horizontalAdvance(FromAnsi(text)), m.height()};
}

void ChartCanvas::SetClip(const inds::PaneRect& r) {
  painter_.setClipRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void ChartCanvas::ClearClip() { painter_.setClipping(false); }

}  // namespace fw::ui
