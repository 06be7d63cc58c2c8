/*
 * Repaints the changed parts of a chart image, copies them into the displayed picture and draws
 * the top layer over the copy. Resize has to come before Paint, because it creates the canvas on
 * which Paint measures text.
 */
#include "ui/base/LayeredPicture.h"

#include <cmath>
#include <cstring>

#include "ui/base/QtCanvas.h"

namespace fw::ui {

void CopyArea(const QImage& from, QImage& to, const QRegion& area) {
  const qreal ratio = from.devicePixelRatio();
  const QRect bounds = from.rect() & to.rect();
  const int bytes = from.depth() / 8;
  for (const QRect& r : area) {
    // Edges round outwards so that a fractional ratio leaves no gap: at 1.5, logical column 1
    // becomes device columns 1 to 2. Clipping to both images keeps the memcpy in range.
    const QRect device =
        QRect(QPoint(int(std::floor(r.left() * ratio)), int(std::floor(r.top() * ratio))),
              QPoint(int(std::ceil((r.right() + 1) * ratio)) - 1, int(std::ceil((r.bottom() + 1) * ratio)) - 1)) &
        bounds;
    if (device.isEmpty()) continue;
    for (int y = device.top(); y <= device.bottom(); ++y)
      std::memcpy(to.scanLine(y) + device.left() * bytes, from.constScanLine(y) + device.left() * bytes,
                  size_t(device.width()) * size_t(bytes));
  }
}

bool LayeredPicture::Resize(QSize logical, qreal ratio) {
  const bool made = EnsureBackBuffer(chart_, logical, ratio);
  // The call stands before made so that the second buffer is brought to size even when the first
  // was remade.
  if (EnsureBackBuffer(picture_, logical, ratio) || made) {
    measure_.reset();
    EnsureBackBuffer(measureImage_, QSize(1, 1), ratio);
    measure_ = std::make_unique<QtCanvas>(measureImage_);
    frame_.Clear();
    top_.Clear();
    fresh_ = true;
    stale_ = QRect(QPoint(0, 0), logical);
    return true;
  }
  return false;
}

QRegion LayeredPicture::Paint(bool chart, const Pass& chartPass, const Pass& topPass) {
  const QRect client(QPoint(0, 0), chart_.deviceIndependentSize().toSize());
  QRegion changed;
  if (chart || fresh_) {
    // Only what differs from the last frame is painted again: a tick costs its candle.
    changed = frame_.Paint(chart_, chartPass);
    fresh_ = false;
  }
  FrameRecording top;
  top.Record(*measure_, topPass);
  // Where the chart or the top layer changed, the picture becomes the chart with the layer over it.
  QRegion area = (changed | stale_ | top_.Differs(top)) & client;
  stale_ = QRegion();
  CopyArea(chart_, picture_, area);
  // The copy wiped the old top layer inside area, so its calls are drawn again there, changed or
  // not.
  top.PaintWithin(picture_, area);
  top_ = std::move(top);
  return area;
}

QRegion LayeredPicture::PaintPlain(const std::function<void(QImage&)>& paint) {
  const QRect client(QPoint(0, 0), chart_.deviceIndependentSize().toSize());
  paint(chart_);
  CopyArea(chart_, picture_, client);
  frame_.Clear();
  top_.Clear();
  // The recordings no longer match the images, so the next Paint draws the chart even when not
  // asked to.
  fresh_ = true;
  stale_ = QRegion();
  return client;
}

}  // namespace fw::ui
