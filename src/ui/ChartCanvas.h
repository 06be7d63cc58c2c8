// A chart Canvas on a QPainter over a QImage, with the device's GDI habits: lines leave out their
// end point, rectangles cover left..right-1 and top..bottom-1, text is placed by its top-left
// corner on an optional background. UI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>

#include "inds/Canvas.h"

namespace fw::ui {

// 0x00BBGGRR as a colour.
QColor FromColorRef(uint32_t colour);

class ChartCanvas : public inds::Canvas {
 public:
  // Paints on `image`, which must outlive the canvas.
  explicit ChartCanvas(QImage& image);

  void SelectPen(inds::PenStyle style, int32_t width, uint32_t colour) override;
  void SelectBrush(uint32_t colour) override;
  void SelectFont(const std::string& face, int32_t size) override;
  void SetTextColour(uint32_t colour) override;
  void SetBackgroundColour(uint32_t colour) override;
  void SetOpaqueText(bool opaque) override;
  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void Rectangle(const inds::PaneRect& r) override;
  void Ellipse(const inds::PaneRect& r) override;
  void FillRect(const inds::PaneRect& r, uint32_t colour) override;
  void Text(int32_t x, int32_t y, const std::string& text) override;
  inds::TextSize MeasureText(const std::string& text) override;
  void SetClip(const inds::PaneRect& r) override;
  void ClearClip() override;

 private:
  QPainter painter_;
  QPen pen_;
  QColor brush_;
  QColor text_;
  QColor background_;
  bool opaque_ = false;
  QPoint at_;
};

}  // namespace fw::ui
