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

// Draws on `target` and shows every call to `watch` as well; text is measured on the target.
// Lets a test or a benchmark see what one paint of a window draws.
class TeeCanvas : public Canvas {
 public:
  TeeCanvas(Canvas& target, Canvas& watch) : a_(target), b_(watch) {}

  void SelectPen(PenStyle style, int32_t width, uint32_t colour) override {
    a_.SelectPen(style, width, colour);
    b_.SelectPen(style, width, colour);
  }
  void SelectBrush(uint32_t colour) override {
    a_.SelectBrush(colour);
    b_.SelectBrush(colour);
  }
  void SelectFont(const std::string& face, int32_t size) override {
    a_.SelectFont(face, size);
    b_.SelectFont(face, size);
  }
  void SetTextColour(uint32_t colour) override {
    a_.SetTextColour(colour);
    b_.SetTextColour(colour);
  }
  void SetBackgroundColour(uint32_t colour) override {
    a_.SetBackgroundColour(colour);
    b_.SetBackgroundColour(colour);
  }
  void SetOpaqueText(bool opaque) override {
    a_.SetOpaqueText(opaque);
    b_.SetOpaqueText(opaque);
  }
  void MoveTo(int32_t x, int32_t y) override {
    a_.MoveTo(x, y);
    b_.MoveTo(x, y);
  }
  void LineTo(int32_t x, int32_t y) override {
    a_.LineTo(x, y);
    b_.LineTo(x, y);
  }
  void Rectangle(const PaneRect& r) override {
    a_.Rectangle(r);
    b_.Rectangle(r);
  }
  void Ellipse(const PaneRect& r) override {
    a_.Ellipse(r);
    b_.Ellipse(r);
  }
  void FillRect(const PaneRect& r, uint32_t colour) override {
    a_.FillRect(r, colour);
    b_.FillRect(r, colour);
  }
  void Text(int32_t x, int32_t y, const std::string& text) override {
    a_.Text(x, y, text);
    b_.Text(x, y, text);
  }
  TextSize MeasureText(const std::string& text) override { return a_.MeasureText(text); }
  void SetClip(const PaneRect& r) override {
    a_.SetClip(r);
    b_.SetClip(r);
  }
  void ClearClip() override {
    a_.ClearClip();
    b_.ClearClip();
  }

 private:
  Canvas& a_;
  Canvas& b_;
};

}  // namespace fw::inds
