// Canvas calls as QPainter calls, aliased, on pixel centres.
#include "ui/QtCanvas.h"

#include <QFontMetrics>
#include <QPen>
#include <cmath>
#include <cstdlib>

#include "ui/UiFonts.h"

namespace fw::ui {

// True means the image was replaced and its pixels are uninitialised, so the caller must paint all
// of it. Sizes are compared after rounding: 101 logical pixels at ratio 1.5 make 152 device
// pixels, which read back as 101.33 and still match 101.
bool EnsureBackBuffer(QImage& image, QSize logical, qreal dpr) {
  if (!image.isNull() && image.devicePixelRatio() == dpr && image.deviceIndependentSize().toSize() == logical)
    return false;
  image = QImage((QSizeF(logical) * dpr).toSize(), QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  return true;
}

// Red is in the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
QColor QtCanvas::Colour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QtCanvas::QtCanvas(QImage& target) : painter_(&target) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  SelectPen(inds::PenStyle::Solid, 1, 0);
  SelectFont("Tahoma", 80);
}

QtCanvas::~QtCanvas() { painter_.end(); }

void QtCanvas::SelectPen(inds::PenStyle style, int32_t width, uint32_t colour) {
  pen_ = QPen(Colour(colour));
  // Qt takes width 0 as a cosmetic pen, one device pixel at any ratio; at least 1 keeps the line
  // scaling with the image.
  pen_.setWidth(std::max(width, 1));
  // Square caps reach over the whole first and last pixel at any pixel ratio.
  pen_.setCapStyle(Qt::SquareCap);
  pen_.setJoinStyle(Qt::MiterJoin);
  // Qt counts dashes in pen widths, so a pen of width 2 draws 6 and skips 4.
  if (style == inds::PenStyle::Dashed) pen_.setDashPattern({3.0, 2.0});
  painter_.setPen(pen_);
}

void QtCanvas::SelectBrush(uint32_t colour) { brush_ = Colour(colour); }

void QtCanvas::SelectFont(const std::string& face, int32_t size) {
  // Face and size form the key, such as "Tahoma/80", so selecting a font again reuses the one
  // already built.
  const QString key = QString::fromStdString(face) + QLatin1Char('/') + QString::number(size);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    // The size is in tenths of a point: 80 is 8 points, or 80 * 96 / 720 = 10.67, set as 11
    // pixels.
    QFont f = Tahoma(size / 10.0);
    f.setFamily(QString::fromStdString(face));
    // Points at the device's 96 pixels per inch, rounded as the device rounds font heights.
    f.setPixelSize(std::max(1, int(std::lround(size * 96.0 / 720.0))));
    f.setHintingPreference(QFont::PreferFullHinting);
    it = fonts_.insert(key, f);
  }
  font_ = *it;
  painter_.setFont(font_);
}

void QtCanvas::MoveTo(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
}

void QtCanvas::LineTo(int32_t x, int32_t y) {
  Segment(x_, y_, x, y);
  MoveTo(x, y);
}

// Draws from the first point up to, but not including, the end. From (0,0) to (10,4) there are 10
// steps, so the end moves back by (1, 0.4) to (9, 3.6) and the last pixel is (9,4).
void QtCanvas::Segment(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t dx = x1 - x0;
  const int32_t dy = y1 - y0;
  const int32_t steps = std::max(std::abs(dx), std::abs(dy));
  if (steps == 0) return;
  // The last pixel drawn is one step of the longer axis short of the end.
  const double ex = x1 - double(dx) / steps;
  const double ey = y1 - double(dy) / steps;
  const QPointF from(x0 + 0.5, y0 + 0.5);
  const QPointF to(std::round(ex) + 0.5, std::round(ey) + 0.5);
  // With one step the shortened end falls back on the start, so a solid pen draws a single point.
  if (pen_.style() == Qt::SolidLine && steps == 1)
    painter_.drawPoint(from);
  else
    painter_.drawLine(from, to);
}

void QtCanvas::Rectangle(const inds::PaneRect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  painter_.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), brush_);
  // The outline on the outermost pixels, inside the rectangle.
  const int32_t l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  // The sides run round in one direction; each leaves out its end corner, which the next side
  // draws as its start.
  Segment(l, t, rr, t);
  Segment(rr, t, rr, b);
  Segment(rr, b, l, b);
  Segment(l, b, l, t);
  if (rr == l && b == t) painter_.drawPoint(QPointF(l + 0.5, t + 0.5));  // 1 × 1: no side has a length
}

void QtCanvas::Ellipse(const inds::PaneRect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // Save and restore bring back the selected pen, which later segments draw with; the ellipse
  // itself has no outline.
  painter_.save();
  painter_.setBrush(brush_);
  painter_.setPen(Qt::NoPen);
  painter_.drawEllipse(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
  painter_.restore();
}

void QtCanvas::FillRect(const inds::PaneRect& r, uint32_t colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  painter_.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Colour(colour));
}

void QtCanvas::Text(int32_t x, int32_t y, const std::string& text) {
  const QString s = QString::fromStdString(text);
  const QFontMetrics m(font_, painter_.device());
  if (opaque_) painter_.fillRect(QRect(x, y, m.horizontalAdvance(s), m.height()), Colour(background_));
  painter_.save();
  painter_.setPen(Colour(textColour_));
  // Qt places text by its baseline, so the ascent is added to the top edge given by the caller.
  painter_.drawText(QPoint(x, y + m.ascent()), s);
  painter_.restore();
}

inds::TextSize QtCanvas::MeasureText(const std::string& text) {
  const QFontMetrics m(font_, painter_.device());
  return {m.horizontalAdvance(QString::fromStdString(text)), m.height()};
}

void QtCanvas::SetClip(const inds::PaneRect& r) {
  painter_.setClipRect(QRect(r.left, r.top, std::max(r.right - r.left, 0), std::max(r.bottom - r.top, 0)));
}

void QtCanvas::ClearClip() { painter_.setClipping(false); }

}  // namespace fw::ui
