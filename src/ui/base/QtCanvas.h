// The chart canvas on a QImage back buffer, with the device's drawing rules: a line leaves out
// its end point, a rectangle covers [left, right) × [top, bottom) with its outline inside,
// text is placed by its top-left corner on an opaque or transparent background, and one clip
// rectangle limits everything. Coordinates are logical pixels; the image carries the screen's
// device-pixel ratio, so a HiDPI screen gets lines as sharp as its pixels. UI thread only.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QVector>
#include <QPainter>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "inds/Canvas.h"

namespace fw::ui {

// Makes the back buffer anew only when its logical size or pixel ratio changed; true when it did.
bool EnsureBackBuffer(QImage& image, QSize logical, qreal devicePixelRatio);

struct LaidOut;

class QtCanvas : public inds::Canvas {
 public:
  // How the solid and dashed runs reach the image: each as it is drawn, or, on an image far
  // larger than the caches, waiting until the painter draws and then written row by row. The
  // pixels are the same either way.
  enum class RunOrder { Automatic, AsDrawn, ByRows };
  explicit QtCanvas(QImage& target, RunOrder order = RunOrder::Automatic);
  ~QtCanvas() override;
  QtCanvas(const QtCanvas&) = delete;
  QtCanvas& operator=(const QtCanvas&) = delete;

  void SelectPen(inds::PenStyle style, int32_t width, uint32_t colour) override;
  void SelectBrush(uint32_t colour) override;
  void SelectFont(const std::string& face, int32_t size) override;
  void SetTextColour(uint32_t colour) override { textColour_ = colour; }
  void SetBackgroundColour(uint32_t colour) override { background_ = colour; }
  void SetOpaqueText(bool opaque) override { opaque_ = opaque; }

  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void Rectangle(const inds::PaneRect& r) override;
  void Ellipse(const inds::PaneRect& r) override;
  void FillRect(const inds::PaneRect& r, uint32_t colour) override;
  void Text(int32_t x, int32_t y, const std::string& text) override;
  inds::TextSize MeasureText(const std::string& text) override;

  void SetClip(const inds::PaneRect& r) override;
  void ClearClip() override;

  // 0x00BBGGRR as a colour.
  static QColor Colour(uint32_t colorref);

  // An area of logical pixels [left, right) × [top, bottom), clipped: solid, or a dashed line
  // one pixel thick whose pixel i along it is lit when (i − phase) mod 5 < 3.
  struct PendingRun {
    enum Kind : uint8_t { Solid, DashedAcross, DashedDown };
    int32_t left, top, right, bottom;
    int32_t phase;
    QRgb colour;
    Kind kind;
  };

 private:
  // A one-pixel solid segment across or down, or nothing to draw: drawn at once, true. Other
  // segments wait in the polyline.
  bool FastSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  // The text laid out in the current font, from the cache.
  const LaidOut& Layout(const std::string& text);
  // Strokes the waiting polyline: its pixels up to but not including its last point.
  void Flush();
  // A dashed one-pixel line straight across or down, from `a` to `b` with both drawn, as runs of
  // pixels: 3 on, 2 off from `a`, as the painter draws it on a plain screen. False when it is not
  // such a line or the target takes no runs.
  bool DashedRuns(QPoint a, QPoint b);
  // A solid area of logical pixels written into the image without the painter, clipped; false
  // when the image's pixel ratio is not a whole number (the painter then fills it).
  bool Run(QRect run, QRgb colour);
  // A run written at once, or on a large image kept for the pass of DrawRuns.
  void Write(const PendingRun& run);
  // Writes the waiting runs into the image, row by row; the painter draws only after this.
  void DrawRuns();
  QRgb* Row(int deviceRow) { return reinterpret_cast<QRgb*>(bits_ + qsizetype(deviceRow) * stride_); }

  uchar* bits_;            // taken before the painter starts, so both write the same buffer
  qsizetype stride_;       // bytes per device row
  int ratio_ = 0;          // whole device pixels per logical pixel, 0 when fractional
  bool rowOrder_ = false;  // runs wait and are written in row order
  QRect bounds_;           // the image in logical pixels
  std::optional<QRect> clip_;
  QPainter painter_;
  QPen pen_;
  QColor brush_;
  QFont font_;
  std::optional<QFontMetrics> metrics_;  // of font_ on the target
  QHash<QString, QFont> fonts_;
  QString fontKey_;
  std::string fontFace_;  // as last asked for
  int32_t fontSize_ = -1;
  uint32_t textColour_ = 0;
  uint32_t background_ = 0xFFFFFF;
  bool opaque_ = true;
  int32_t x_ = 0;
  int32_t y_ = 0;
  QVector<QPoint> polyline_;
  // With rowOrder_, the runs since the painter last drew: written together in one pass down the
  // image, so each row of a large back buffer is visited once while it is in the cache (the
  // background, the frames and the dashed grid lines down every pane), not once per line.
  std::vector<PendingRun> runs_;
  std::vector<uint32_t> byTop_, active_;
};

}  // namespace fw::ui
