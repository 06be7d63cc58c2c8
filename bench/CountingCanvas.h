// A canvas that draws nothing: it counts pen, brush and font changes and line segments and sums
// the coordinates it is given, so the compiler cannot drop the painting being measured.
#pragma once

#include <cstdint>
#include <string>

#include "inds/Canvas.h"

namespace fw::bench {

class CountingCanvas : public fw::inds::Canvas {
 public:
  void SelectPen(fw::inds::PenStyle, int32_t, uint32_t) override { ++calls; }
  void SelectBrush(uint32_t) override { ++calls; }
  void SelectFont(const std::string&, int32_t) override { ++calls; }
  void SetTextColour(uint32_t) override { ++calls; }
  void SetBackgroundColour(uint32_t) override { ++calls; }
  void SetOpaqueText(bool) override { ++calls; }
  void MoveTo(int32_t x, int32_t y) override { sum += x + y; }
  void LineTo(int32_t x, int32_t y) override {
    sum += x - y;
    ++segments;
  }
  void Rectangle(const fw::inds::PaneRect& r) override { sum += r.left + r.bottom; }
  void Ellipse(const fw::inds::PaneRect& r) override { sum += r.top; }
  void FillRect(const fw::inds::PaneRect& r, uint32_t) override { sum += r.right; }
  void Text(int32_t x, int32_t y, const std::string& s) override { sum += x + y + int64_t(s.size()); }
  fw::inds::TextSize MeasureText(const std::string& s) override { return {int32_t(s.size()) * 5, 11}; }
  void SetClip(const fw::inds::PaneRect&) override { ++calls; }
  void ClearClip() override { ++calls; }

  int64_t calls = 0;
  int64_t segments = 0;
  int64_t sum = 0;
};

}  // namespace fw::bench
