// A canvas that keeps every segment, rectangle, ellipse and text with the pen, brush, text mode
// and clip in force when it was drawn, so tests can ask for exact geometry. Text measures 5
// pixels per character and 12 pixels high.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inds/Canvas.h"
#include "inds/PenCollector.h"

namespace fw::inds::test {

// Turns drawing calls into data: selector calls only change the current state, and each drawing
// call copies that state into a public list together with its geometry. A later change of pen,
// brush or clip therefore leaves earlier records as they were. Each list keeps its own drawing
// order, but the order between, say, a fill and a text is not kept. Tests let the code under test
// draw, then read the lists directly or through the search helpers.
class RecordingCanvas : public Canvas {
 public:
  static constexpr int32_t kCharWidth = 5;
  static constexpr int32_t kTextHeight = 12;

  struct Segment {
    int32_t x0, y0, x1, y1;
    Pen pen;
    std::optional<PaneRect> clip;
    bool Vertical() const { return x0 == x1; }
    bool Horizontal() const { return y0 == y1; }
  };
  struct Shape {
    PaneRect rect;
    Pen pen;
    uint32_t brush;
    std::optional<PaneRect> clip;
  };
  struct TextOp {
    int32_t x, y;
    std::string text;
    bool opaque;
    uint32_t background;
    uint32_t colour;
    Font font;
    std::optional<PaneRect> clip;
  };

  void SelectPen(PenStyle style, int32_t width, uint32_t colour) override { pen_ = {style, width, colour}; }
  void SelectBrush(uint32_t colour) override { brush_ = colour; }
  void SelectFont(const std::string& face, int32_t size) override { font_ = {face, size}; }
  void SetTextColour(uint32_t colour) override { textColour_ = colour; }
  void SetBackgroundColour(uint32_t colour) override { background_ = colour; }
  void SetOpaqueText(bool opaque) override { opaque_ = opaque; }

  void MoveTo(int32_t x, int32_t y) override {
    x_ = x;
    y_ = y;
  }
  void LineTo(int32_t x, int32_t y) override {
    // The segment starts at the current point, so the first LineTo after construction starts at
    // (0, 0) unless MoveTo came before. Moving on to the end point lets successive calls form a
    // polyline.
    segments.push_back({x_, y_, x, y, pen_, clip_});
    MoveTo(x, y);
  }
  void Rectangle(const PaneRect& r) override { rectangles.push_back({r, pen_, brush_, clip_}); }
  void Ellipse(const PaneRect& r) override { ellipses.push_back({r, pen_, brush_, clip_}); }
  // The colour argument goes into the brush field and the selected brush stays as it was.
  void FillRect(const PaneRect& r, uint32_t colour) override { fills.push_back({r, pen_, colour, clip_}); }
  void Text(int32_t x, int32_t y, const std::string& text) override {
    texts.push_back({x, y, text, opaque_, background_, textColour_, font_, clip_});
  }
  // Counts bytes, not glyphs: "12.5" measures 20 by 12, but a two-byte UTF-8 character alone is
  // already 10 wide.
  TextSize MeasureText(const std::string& text) override { return {int32_t(text.size()) * kCharWidth, kTextHeight}; }
  void SetClip(const PaneRect& r) override { clip_ = r; }
  void ClearClip() override { clip_.reset(); }

  std::vector<Segment> SegmentsWith(const Pen& pen) const {
    std::vector<Segment> out;
    for (const Segment& s : segments)
      if (s.pen == pen) out.push_back(s);
    return out;
  }
  std::vector<Segment> SegmentsInColour(uint32_t colour) const {
    std::vector<Segment> out;
    for (const Segment& s : segments)
      if (s.pen.colour == colour) out.push_back(s);
    return out;
  }
  // Returns the earliest exact match, or null. The pointer leads into texts, so a later Text or
  // Clear can invalidate it.
  const TextOp* FindText(const std::string& text) const {
    for (const TextOp& t : texts)
      if (t.text == text) return &t;
    return nullptr;
  }
  // Drops the records but keeps pen, brush, font, colours, current point and clip, so a clip still
  // set applies to the next drawing too.
  void Clear() {
    segments.clear();
    rectangles.clear();
    ellipses.clear();
    fills.clear();
    texts.clear();
  }

  std::vector<Segment> segments;
  std::vector<Shape> rectangles;
  std::vector<Shape> ellipses;
  std::vector<Shape> fills;
  std::vector<TextOp> texts;

 private:
  Pen pen_;
  uint32_t brush_ = 0xFFFFFF;
  Font font_;
  uint32_t textColour_ = 0;
  uint32_t background_ = 0xFFFFFF;
  bool opaque_ = true;
  int32_t x_ = 0;
  int32_t y_ = 0;
  std::optional<PaneRect> clip_;
};

}  // namespace fw::inds::test
