// The drawing surface that chart painting uses, with the semantics of the device's GDI: lines
// exclude their end point, text is drawn with an opaque or transparent background, and a clip
// rectangle limits everything. The user interface provides the real one; tests record calls.
#pragma once

#include <cstdint>
#include <string>

#include "inds/ChartRecord.h"

namespace fw::inds {

enum class PenStyle : int32_t { Solid = 0, Dashed = 1 };

struct TextSize {
  int32_t width = 0;
  int32_t height = 0;
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual void SelectPen(PenStyle style, int32_t width, uint32_t colour) = 0;
  virtual void SelectBrush(uint32_t colour) = 0;
  // size in tenths of a point
  virtual void SelectFont(const std::string& face, int32_t size) = 0;
  virtual void SetTextColour(uint32_t colour) = 0;
  virtual void SetBackgroundColour(uint32_t colour) = 0;
  virtual void SetOpaqueText(bool opaque) = 0;

  virtual void MoveTo(int32_t x, int32_t y) = 0;
  virtual void LineTo(int32_t x, int32_t y) = 0;
  virtual void Rectangle(const PaneRect& r) = 0;
  virtual void Ellipse(const PaneRect& r) = 0;
  virtual void FillRect(const PaneRect& r, uint32_t colour) = 0;
  virtual void Text(int32_t x, int32_t y, const std::string& text) = 0;
  virtual TextSize MeasureText(const std::string& text) = 0;

  virtual void SetClip(const PaneRect& r) = 0;
  virtual void ClearClip() = 0;
};

}  // namespace fw::inds
