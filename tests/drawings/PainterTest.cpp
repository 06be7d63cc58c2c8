// What the painter draws for each kind, on a recording canvas: clipped to the pane, labels of the
// Fibonacci levels, text as given, hidden objects left out and handles on the selected one.
#include <gtest/gtest.h>

#include <algorithm>

#include "Series.h"
#include "drawings/DrawingPainter.h"
#include "inds/RecordingCanvas.h"

namespace fw::drawings {
namespace {

using inds::test::RecordingCanvas;
using test::HourTime;

const std::vector<core::Bar> kH1 = test::MakeSeries(60);

// Pane {0, 0, 800, 257}: drawable x 1..798, y 1..256; bar h at x = 1 + 4h; price p at row
// 256 − (p − 1)·1024 (exact for these prices).
BarProjection Chart() { return BarProjection(test::MakeView(kH1, 60, 4, 0)); }

bool Inside(const RecordingCanvas::Segment& s) {
  return std::min(s.x0, s.x1) >= 1 && std::max(s.x0, s.x1) <= 798 && std::min(s.y0, s.y1) >= 1 &&
         std::max(s.y0, s.y1) <= 256;
}

TEST(DrawingPainter, SegmentsOfEachKind) {
  struct Case {
    const char* what;
    Drawing d;
    std::vector<std::array<int32_t, 4>> segments;
  };
  const Anchor at10{HourTime(10), 1.0625}, at20{HourTime(20), 1.125}, at15{HourTime(15), 1.1875};
  const Case cases[] = {
      {"horizontal line across the pane", MakeDrawing(DrawingKind::HorizontalLine, {at10}), {{1, 192, 798, 192}}},
      {"vertical line down the pane", MakeDrawing(DrawingKind::VerticalLine, {at10}), {{41, 1, 41, 256}}},
      {"trend line between its anchors", MakeDrawing(DrawingKind::TrendLine, {at10, at20}), {{41, 192, 81, 128}}},
      // Rising 64 rows per 40 columns: from (41, 192) it reaches the top row at x = 160.4.
      {"ray on to the pane's top", MakeDrawing(DrawingKind::Ray, {at10, at20}), {{41, 192, 160, 1}}},
      {"channel: the line and its parallel through the third anchor",
       MakeDrawing(DrawingKind::Channel, {at10, at20, at15}),
       {{41, 192, 81, 128}, {41, 96, 81, 32}}},
      {"rectangle: four sides",
       MakeDrawing(DrawingKind::Rectangle, {at10, at20}),
       {{41, 192, 81, 192}, {81, 192, 81, 128}, {81, 128, 41, 128}, {41, 128, 41, 192}}},
      {"trend line far before the bars, clipped at the left edge",
       MakeDrawing(DrawingKind::TrendLine, {Anchor{HourTime(0) - int64_t(1'000'000) * 3600, 1.0625}, at10}),
       {{1, 192, 41, 192}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingCanvas canvas;
    PaintDrawings(canvas, Chart(), {c.d}, {});
    ASSERT_EQ(canvas.segments.size(), c.segments.size());
    for (size_t i = 0; i < c.segments.size(); ++i) {
      const auto& s = canvas.segments[i];
      EXPECT_EQ((std::array<int32_t, 4>{s.x0, s.y0, s.x1, s.y1}), c.segments[i]) << i;
      EXPECT_TRUE(Inside(s));
      EXPECT_EQ(s.pen.colour, 0x0000FFu);
      ASSERT_TRUE(s.clip);
      EXPECT_EQ(*s.clip, (inds::PaneRect{1, 1, 799, 257}));
    }
  }
}

TEST(DrawingPainter, FibonacciLevelsAndLabels) {
  Drawing fib = MakeDrawing(DrawingKind::Fibonacci, {Anchor{HourTime(10), 1.0625}, Anchor{HourTime(30), 1.1875}});
  fib.style.colour = 0x00AA00;
  RecordingCanvas canvas;
  PaintDrawings(canvas, Chart(), {fib}, {.digits = 5});
  // The diagonal dashed, then one line per level between the anchors' columns.
  ASSERT_EQ(canvas.segments.size(), 7u);
  EXPECT_EQ(canvas.segments[0].pen.style, inds::PenStyle::Dashed);
  const char* texts[] = {"0.0 (1.18750)",  "23.6 (1.15800)", "38.2 (1.13975)",
                         "50.0 (1.12500)", "61.8 (1.11025)", "100.0 (1.06250)"};
  const int32_t rows[] = {64, 95, 113, 128, 144, 192};
  ASSERT_EQ(canvas.texts.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const auto& s = canvas.segments[i + 1];
    EXPECT_EQ(s.x0, 41);
    EXPECT_EQ(s.x1, 121);
    EXPECT_EQ(s.y0, rows[i]);
    EXPECT_EQ(s.y1, rows[i]);
    EXPECT_EQ(canvas.texts[i].text, texts[i]);
    // Standing on its line.
    EXPECT_EQ(canvas.texts[i].y + RecordingCanvas::kTextHeight, s.y0 - 1);
    EXPECT_EQ(canvas.texts[i].colour, 0x00AA00u);
  }
  // Edited levels are drawn as edited.
  fib.levels = {0.5, 1.618};
  RecordingCanvas edited;
  PaintDrawings(edited, Chart(), {fib}, {.digits = 5});
  ASSERT_EQ(edited.texts.size(), 1u);  // 161.8 % lies below the pane
  EXPECT_EQ(edited.texts[0].text, "50.0 (1.12500)");
}

TEST(DrawingPainter, TextHiddenAndSelected) {
  Drawing text = MakeDrawing(DrawingKind::Text, {Anchor{HourTime(10), 1.0625}});
  text.text = std::string("a\0<b>%s", 7);
  text.id = 3;
  Drawing hidden = MakeDrawing(DrawingKind::HorizontalLine, {Anchor{HourTime(10), 1.0625}});
  hidden.style.hidden = true;
  Drawing line = MakeDrawing(DrawingKind::TrendLine, {Anchor{HourTime(10), 1.0625}, Anchor{HourTime(20), 1.125}});
  line.id = 4;
  RecordingCanvas canvas;
  PaintDrawings(canvas, Chart(), {text, hidden, line}, {.selected = 4});
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].text, text.text);  // every byte, as it is
  EXPECT_EQ(canvas.texts[0].x, 41);
  EXPECT_EQ(canvas.texts[0].y, 192);
  ASSERT_EQ(canvas.segments.size(), 1u);  // the hidden line is not drawn
  // Handles on the selected line's two anchors.
  ASSERT_EQ(canvas.fills.size(), 2u);
  EXPECT_EQ(canvas.fills[0].rect, (inds::PaneRect{39, 190, 44, 195}));
  EXPECT_EQ(canvas.fills[1].rect, (inds::PaneRect{79, 126, 84, 131}));
}

TEST(DrawingPainter, HandlesOfLinesAcrossThePaneStayInView) {
  Drawing horizontal = MakeDrawing(DrawingKind::HorizontalLine, {Anchor{HourTime(0) - 500 * 3600, 1.125}});
  horizontal.id = 1;
  Drawing vertical = MakeDrawing(DrawingKind::VerticalLine, {Anchor{HourTime(10), 9.0}});
  vertical.id = 2;
  for (const Drawing& d : {horizontal, vertical}) {
    RecordingCanvas canvas;
    PaintDrawings(canvas, Chart(), {d}, {.selected = d.id});
    ASSERT_EQ(canvas.fills.size(), 1u) << KindName(d.kind);
    const inds::PaneRect want =
        d.id == 1 ? inds::PaneRect{-1, 126, 4, 131} : inds::PaneRect{39, -1, 44, 4};  // at the edge it is put on
    EXPECT_EQ(canvas.fills[0].rect, want) << KindName(d.kind);
  }
}

TEST(DrawingPainter, NothingWithoutAProjection) {
  ChartView v = test::MakeView(kH1, 60, 4, 0);
  v.count = 0;
  RecordingCanvas canvas;
  PaintDrawings(canvas, BarProjection(v), {MakeDrawing(DrawingKind::HorizontalLine, {Anchor{0, 1.13}})}, {});
  EXPECT_TRUE(canvas.segments.empty());
  EXPECT_TRUE(canvas.fills.empty());
}

}  // namespace
}  // namespace fw::drawings
