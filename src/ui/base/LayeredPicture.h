// A chart picture in two layers. The chart layer lives in a back buffer that is repainted only
// where a frame differs from the last (FrameRecording); the top layer (crosshair, cursor values,
// data window) is drawn over a copy of it. When only the top layer changes, the chart is not
// drawn at all and the picture changes only where the top layer was or is. UI thread only.
#pragma once

#include <QImage>
#include <QRegion>
#include <functional>
#include <memory>

#include "inds/Canvas.h"
#include "ui/base/FrameRecording.h"
#include "ui/base/QtCanvas.h"

namespace fw::ui {

class LayeredPicture {
 public:
  using Pass = std::function<void(inds::Canvas&)>;

  // Both images at this logical size and pixel ratio; true when they were made anew (the next
  // Paint then draws the chart whatever it is asked).
  bool Resize(QSize logical, qreal ratio);
  // The chart layer (when `chart`: only where it differs) and the top layer over it. Returns the
  // area of the picture that changed, in logical pixels.
  QRegion Paint(bool chart, const Pass& chartPass, const Pass& topPass);
  // The whole picture painted at once, without layers (a chart with nothing to show yet).
  QRegion PaintPlain(const std::function<void(QImage&)>& paint);

  const QImage& Chart() const { return chart_; }
  const QImage& Picture() const { return picture_; }

 private:
  QImage chart_;          // the chart layer
  QImage picture_;        // the chart with the top layer: what the screen shows
  FrameRecording frame_;  // what chart_ holds
  FrameRecording top_;    // the top layer in picture_
  bool fresh_ = true;     // chart_ to be drawn whole
  QRegion stale_;         // parts of picture_ to be made anew whatever changed
  // Measures the top layer's texts at the pictures' pixel ratio. Kept: starting a painter for
  // each pointer move would cost more than the layer.
  QImage measureImage_;
  std::unique_ptr<QtCanvas> measure_;
};

// Copies the logical rectangles of `area` from one image to another of the same size and format.
void CopyArea(const QImage& from, QImage& to, const QRegion& area);

}  // namespace fw::ui
