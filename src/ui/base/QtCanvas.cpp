// Canvas calls as QPainter calls, aliased, on pixel centres.
#include "ui/base/QtCanvas.h"

#include <QFontMetrics>
#include <QPen>
#include <QStaticText>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/base/UiFonts.h"

namespace fw::ui {

namespace {
// An image larger than this is written in row order: it is far larger than the caches, and a
// line down it would fetch a cache line (and a page) per row.
constexpr qsizetype kRowOrderBytes = 8 << 20;
// Runs waiting at most: more than a background with the frames and grids of its panes (a pane
// 2560 pixels wide has 80 grid lines), few enough to sort cheaply when the bars follow.
constexpr size_t kMaxRuns = 1024;
}  // namespace

bool EnsureBackBuffer(QImage& image, QSize logical, qreal dpr) {
  if (!image.isNull() && image.devicePixelRatio() == dpr && image.deviceIndependentSize().toSize() == logical)
    return false;
  image = QImage((QSizeF(logical) * dpr).toSize(), QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  return true;
}

QColor QtCanvas::Colour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QtCanvas::QtCanvas(QImage& target, RunOrder order)
    : bits_(target.bits()), stride_(target.bytesPerLine()), painter_(&target) {
  const qreal dpr = target.devicePixelRatio();
  if (dpr >= 1 && dpr == std::floor(dpr) && target.format() == QImage::Format_RGB32) ratio_ = int(dpr);
  rowOrder_ = ratio_ != 0 &&
              (order == RunOrder::ByRows || (order == RunOrder::Automatic && target.sizeInBytes() > kRowOrderBytes));
  bounds_ = QRect(QPoint(0, 0), target.deviceIndependentSize().toSize());
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  SelectPen(inds::PenStyle::Solid, 1, 0);
  SelectFont("Tahoma", 80);
}

QtCanvas::~QtCanvas() {
  Flush();
  DrawRuns();
  painter_.end();
}

void QtCanvas::SelectPen(inds::PenStyle style, int32_t width, uint32_t colour) {
  Flush();
  pen_ = QPen(Colour(colour));
  pen_.setWidth(std::max(width, 1));
  // On a plain screen one-pixel lines take the fast cosmetic path; at higher ratios the width
  // scales with the pixels.
  pen_.setCosmetic(pen_.width() == 1 && painter_.device()->devicePixelRatioF() == 1.0);
  // Square caps reach over the whole first and last pixel at any pixel ratio.
  pen_.setCapStyle(Qt::SquareCap);
  pen_.setJoinStyle(Qt::MiterJoin);
  if (style == inds::PenStyle::Dashed) pen_.setDashPattern({3.0, 2.0});
  painter_.setPen(pen_);
}

void QtCanvas::SelectBrush(uint32_t colour) { brush_ = Colour(colour); }

void QtCanvas::SelectFont(const std::string& face, int32_t size) {
  if (size == fontSize_ && face == fontFace_) return;  // panes ask for the chart font again and again
  fontFace_ = face;
  fontSize_ = size;
  const QString key = QString::fromStdString(face) + QLatin1Char('/') + QString::number(size);
  if (key == fontKey_) return;
  fontKey_ = key;
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    QFont f = Tahoma(size / 10.0);
    f.setFamily(QString::fromStdString(face));
    // Points at the device's 96 pixels per inch, rounded as the device rounds font heights.
    f.setPixelSize(std::max(1, int(std::lround(size * 96.0 / 720.0))));
    f.setHintingPreference(QFont::PreferFullHinting);
    it = fonts_.insert(key, f);
  }
  font_ = *it;
  painter_.setFont(font_);
  metrics_.emplace(font_, painter_.device());
}

void QtCanvas::MoveTo(int32_t x, int32_t y) {
  Flush();
  x_ = x;
  y_ = y;
}

void QtCanvas::LineTo(int32_t x, int32_t y) {
  if (!FastSegment(x_, y_, x, y)) {
    // Joined segments go to the painter as one polyline, which is what makes a series cheap.
    if (polyline_.isEmpty()) polyline_.append(QPoint(x_, y_));
    if (polyline_.back() != QPoint(x, y)) polyline_.append(QPoint(x, y));
  }
  x_ = x;
  y_ = y;
}

bool QtCanvas::FastSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t dx = x1 - x0;
  const int32_t dy = y1 - y0;
  if (dx == 0 && dy == 0) return true;
  if ((dx != 0 && dy != 0) || pen_.style() != Qt::SolidLine || pen_.width() != 1) return false;
  // Most chart lines are one pixel wide and straight across or down: a filled run of pixels
  // is exact at any pixel ratio and far cheaper than a stroke.
  Flush();
  const QRect run = dx > 0   ? QRect(x0, y0, dx, 1)
                    : dx < 0 ? QRect(x1 + 1, y0, -dx, 1)
                    : dy > 0 ? QRect(x0, y0, 1, dy)
                             : QRect(x0, y1 + 1, 1, -dy);
  if (!Run(run, pen_.color().rgb())) painter_.fillRect(run, pen_.color());
  return true;
}

void QtCanvas::Flush() {
  const qsizetype n = polyline_.size();
  if (n < 2) {
    polyline_.clear();
    return;
  }
  // A one-pixel cosmetic pen lights the pixel at a whole coordinate; a scaled pen is centred on
  // the middle of the logical pixel, so that it covers exactly its device pixels.
  const double c = pen_.isCosmetic() ? 0.0 : 0.5;
  QVarLengthArray<QPointF, 64> points;
  for (const QPoint& p : polyline_) points.append(QPointF(p.x() + c, p.y() + c));
  // Every point but the last is drawn; the last segment stops one step of its longer axis short.
  const QPoint a = polyline_[n - 2];
  const QPoint b = polyline_[n - 1];
  const int32_t steps = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
  points[n - 1] = QPointF(std::round(b.x() - double(b.x() - a.x()) / steps) + c,
                          std::round(b.y() - double(b.y() - a.y()) / steps) + c);
  // Grid lines are dashed lines of two points: stroking them costs far more than the rest of a
  // frame at a high pixel ratio.
  if (n == 2 && DashedRuns(a, QPoint(int(points[1].x() - c), int(points[1].y() - c)))) {
    polyline_.clear();
    return;
  }
  DrawRuns();
  if (n == 2 && steps == 1) painter_.drawPoint(points[0]);
  else painter_.drawPolyline(points.data(), int(n));
  polyline_.clear();
}

namespace {

constexpr int kOn = 3, kPeriod = 5;  // the pen's dash pattern in pixels

// x mod 5 in 0..4 for any sign of x.
int Mod5(int x) { return ((x % kPeriod) + kPeriod) % kPeriod; }

// One device row of a run: `line` is the row, `r` the device pixels per logical pixel.
void WriteRow(const QtCanvas::PendingRun& run, int logicalRow, int r, QRgb* line) {
  switch (run.kind) {
    case QtCanvas::PendingRun::Solid: std::fill(line + run.left * r, line + run.right * r, run.colour); break;
    case QtCanvas::PendingRun::DashedDown:
      if (Mod5(logicalRow - run.phase) < kOn) std::fill(line + run.left * r, line + run.right * r, run.colour);
      break;
    case QtCanvas::PendingRun::DashedAcross:
      // Dash by dash, not pixel by pixel.
      for (int i = run.left; i < run.right;) {
        const int m = Mod5(i - run.phase);
        if (m < kOn) std::fill(line + i * r, line + std::min(i + kOn - m, run.right) * r, run.colour);
        i += kPeriod - m;
      }
      break;
  }
}

}  // namespace

bool QtCanvas::DashedRuns(QPoint a, QPoint b) {
  if (ratio_ == 0 || pen_.style() != Qt::CustomDashLine || pen_.width() != 1) return false;
  if (a.x() != b.x() && a.y() != b.y()) return false;
  const QRect limit = clip_ ? bounds_ & *clip_ : bounds_;
  const bool across = a.y() == b.y();
  // Pixels from..to along the line, the pattern counted from `a`, kept inside the clip.
  const int origin = across ? a.x() : a.y();
  const int fixed = across ? a.y() : a.x();
  if (fixed < (across ? limit.top() : limit.left()) || fixed > (across ? limit.bottom() : limit.right())) return true;
  const int end = across ? b.x() : b.y();
  const int from = std::max(std::min(origin, end), across ? limit.left() : limit.top());
  const int to = std::min(std::max(origin, end), across ? limit.right() : limit.bottom());
  if (from > to) return true;
  // Counted backwards from `a`, pixel i is lit when (a − i) mod 5 < 3, that is when
  // (i − (a − 2)) mod 5 < 3.
  const int phase = end >= origin ? origin : origin - (kOn - 1);
  const QRgb colour = pen_.color().rgb();
  if (across) Write({from, fixed, to + 1, fixed + 1, phase, colour, PendingRun::DashedAcross});
  else Write({fixed, from, fixed + 1, to + 1, phase, colour, PendingRun::DashedDown});
  return true;
}

bool QtCanvas::Run(QRect run, QRgb colour) {
  if (ratio_ == 0) return false;
  run &= clip_ ? bounds_ & *clip_ : bounds_;
  if (!run.isEmpty()) Write({run.left(), run.top(), run.right() + 1, run.bottom() + 1, 0, colour, PendingRun::Solid});
  return true;
}

void QtCanvas::Write(const PendingRun& run) {
  if (rowOrder_) {
    if (runs_.size() >= kMaxRuns) DrawRuns();
    runs_.push_back(run);
    return;
  }
  const int r = ratio_;
  switch (run.kind) {
    case PendingRun::Solid:
      for (int y = run.top * r; y < run.bottom * r; ++y) {
        QRgb* line = Row(y);
        std::fill(line + run.left * r, line + run.right * r, run.colour);
      }
      break;
    case PendingRun::DashedDown:
      // The phase counted along, not worked out again for every row.
      for (int y = run.top, m = Mod5(run.top - run.phase); y < run.bottom; ++y, m = m == kPeriod - 1 ? 0 : m + 1)
        if (m < kOn)
          for (int dy = 0; dy < r; ++dy)
            std::fill(Row(y * r + dy) + run.left * r, Row(y * r + dy) + run.right * r, run.colour);
      break;
    case PendingRun::DashedAcross:
      for (int dy = 0; dy < r; ++dy) WriteRow(run, run.top, r, Row(run.top * r + dy));
      break;
  }
}

void QtCanvas::DrawRuns() {
  if (runs_.empty()) return;
  const int r = ratio_;
  // Row by row down the image, each row with the runs that cross it in the order they came: a
  // pixel two runs cover ends as the later one left it, as if each had been written at once.
  byTop_.resize(runs_.size());
  for (uint32_t i = 0; i < byTop_.size(); ++i) byTop_[i] = i;
  std::sort(byTop_.begin(), byTop_.end(), [this](uint32_t a, uint32_t b) {
    return runs_[a].top != runs_[b].top ? runs_[a].top < runs_[b].top : a < b;
  });
  active_.clear();  // crossing row y, in the order they came
  size_t next = 0;
  int y = runs_[byTop_[0]].top;
  while (next < byTop_.size() || !active_.empty()) {
    if (active_.empty()) y = std::max(y, runs_[byTop_[next]].top);
    for (; next < byTop_.size() && runs_[byTop_[next]].top <= y; ++next)
      active_.insert(std::upper_bound(active_.begin(), active_.end(), byTop_[next]), byTop_[next]);
    for (int dy = 0; dy < r; ++dy) {
      QRgb* line = Row(y * r + dy);
      for (uint32_t i : active_) WriteRow(runs_[i], y, r, line);
    }
    ++y;
    active_.erase(
        std::remove_if(active_.begin(), active_.end(), [this, y](uint32_t i) { return runs_[i].bottom <= y; }),
        active_.end());
  }
  runs_.clear();
}

void QtCanvas::Rectangle(const inds::PaneRect& r) {
  Flush();
  if (r.right <= r.left || r.bottom <= r.top) return;
  const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (!Run(area, brush_.rgb())) painter_.fillRect(area, brush_);
  // The outline on the outermost pixels, inside the rectangle.
  const int32_t l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  const int32_t x = x_, y = y_;  // the current position stays where it was
  MoveTo(l, t);
  LineTo(rr, t);
  LineTo(rr, b);
  LineTo(l, b);
  LineTo(l, t);
  Flush();
  if (rr == l && b == t) {  // 1 × 1: no side has a length
    DrawRuns();
    painter_.fillRect(QRect(l, t, 1, 1), pen_.color());
  }
  x_ = x;
  y_ = y;
}

void QtCanvas::Ellipse(const inds::PaneRect& r) {
  Flush();
  if (r.right <= r.left || r.bottom <= r.top) return;
  DrawRuns();
  painter_.save();
  painter_.setBrush(brush_);
  painter_.setPen(Qt::NoPen);
  painter_.drawEllipse(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
  painter_.restore();
}

void QtCanvas::FillRect(const inds::PaneRect& r, uint32_t colour) {
  Flush();
  if (r.right <= r.left || r.bottom <= r.top) return;
  const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
  if (!Run(area, Colour(colour).rgb())) painter_.fillRect(area, Colour(colour));
}

// A text laid out once, with its width.
struct LaidOut {
  QStaticText text;
  int width = 0;
};

namespace {
// Laid-out texts by font and text: chart labels repeat from frame to frame, and laying a text
// out costs more than drawing it. UI thread only; emptied when it grows past its bound.
constexpr qsizetype kMaxLaidOut = 2048;
QHash<QString, LaidOut>& LaidOutTexts() {
  static QHash<QString, LaidOut> cache;
  return cache;
}
}  // namespace

const LaidOut& QtCanvas::Layout(const std::string& text) {
  QString key = fontKey_;
  key += QChar(0x1F);
  key += QString::fromStdString(text);
  auto& cache = LaidOutTexts();
  auto it = cache.find(key);
  if (it == cache.end()) {
    if (cache.size() >= kMaxLaidOut) cache.clear();
    const QString s = QString::fromStdString(text);
    LaidOut l;
    l.text.setText(s);
    l.text.setTextFormat(Qt::PlainText);
    l.text.setPerformanceHint(QStaticText::AggressiveCaching);
    l.text.prepare(QTransform(), font_);
    l.width = metrics_->horizontalAdvance(s);
    it = cache.insert(key, l);
  }
  return *it;
}

void QtCanvas::Text(int32_t x, int32_t y, const std::string& text) {
  Flush();
  const LaidOut& l = Layout(text);
  const QRect box(x, y, l.width, metrics_->height());
  if (opaque_ && !Run(box, Colour(background_).rgb())) painter_.fillRect(box, Colour(background_));
  DrawRuns();
  painter_.setPen(Colour(textColour_));
  painter_.drawStaticText(QPoint(x, y), l.text);
  painter_.setPen(pen_);
}

inds::TextSize QtCanvas::MeasureText(const std::string& text) { return {Layout(text).width, metrics_->height()}; }

void QtCanvas::SetClip(const inds::PaneRect& r) {
  Flush();
  clip_ = QRect(r.left, r.top, std::max(r.right - r.left, 0), std::max(r.bottom - r.top, 0));
  painter_.setClipRect(*clip_);
}

void QtCanvas::ClearClip() {
  Flush();
  clip_.reset();
  painter_.setClipping(false);
}

}  // namespace fw::ui
