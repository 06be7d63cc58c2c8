// The painters of the price scale and the data window, called directly on a record: labels that
// never cover one another or the bid tag, grid lines at the axis's levels, the data window in
// its corner.
#include <algorithm>

#include "PaintFixture.h"
#include "inds/ChartPainters.h"

namespace fw::inds::test {
namespace {

constexpr int32_t kH = RecordingCanvas::kTextHeight;

// A record as the price pane leaves it for the painters: pane (0, 0, 300, height), the range,
// and ten bars whose last close is `close`.
struct Scale {
  Bars bars;
  ChartRecord record;
  Scale(int32_t height, double bottom, double top, int digits, double close) {
    for (int i = 0; i < 10; ++i) bars.push_back(MakeBar(i * 3600, close, top, bottom, close));
    record = RecordOf(bars);
    record.firstVisible = 0;
    record.digits = digits;
    record.pricePane = {0, 0, 300, height};
    record.priceBottom = bottom;
    record.priceTop = top;
  }
};

bool Overlap(int32_t top0, int32_t top1) { return top0 < top1 + kH && top1 < top0 + kH; }

// Levels 5 points apart from the bottom of 1.1990 to 1.2110 at 10000 pixels per unit (121 rows):
// labels at 1.1995, 1.2030, 1.2065 and 1.2100 (see PricePaneTest).
TEST(PriceAxisPainter, LabelsNeverCoverOneAnotherOrTheBidTag) {
  struct Case {
    const char* what;
    int32_t height;
    double bottom, top;
    int digits;
    double close;
    bool tag;   // the close is inside the range
    int hides;  // labels the tag leaves out
  };
  const Case cases[] = {
      {"close on a label's level", 121, 1.1990, 1.2110, 4, 1.2065, true, 1},
      {"one point above a label", 121, 1.1990, 1.2110, 4, 1.2066, true, 1},
      {"one point below a label", 121, 1.1990, 1.2110, 4, 1.2064, true, 1},
      {"half-way between labels", 121, 1.1990, 1.2110, 4, 1.2048, true, 0},
      {"close above the range", 121, 1.1990, 1.2110, 4, 1.2200, false, 0},
      {"close below the range", 121, 1.1990, 1.2110, 4, 1.1900, false, 0},
      {"the range's bottom", 121, 1.1990, 1.2110, 4, 1.1990, false, 0},
      {"tall pane, two digits", 700, 95.00, 130.00, 2, 111.11, true, -1},
      {"eight digits", 321, 100.0, 200.0, 8, 150.00000001, true, -1},
      {"a pane of one row", 1, 1.1990, 1.2110, 4, 1.2050, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scale s(c.height, c.bottom, c.top, c.digits, c.close);
    RecordingCanvas canvas;
    PaintPriceAxis(s.record, GreenOnBlack(), canvas);
    std::vector<int32_t> shown, hidden;
    for (const auto& t : canvas.texts)
      if (t.x == 305) (t.text.empty() ? hidden : shown).push_back(t.y);
    const RecordingCanvas::TextOp* tag = canvas.FindText(Printf(" %.*f ", c.digits, c.close));
    ASSERT_EQ(tag != nullptr, c.tag);
    if (c.hides >= 0) {
      EXPECT_EQ(int(hidden.size()), c.hides);
    }
    if (tag) {
      EXPECT_EQ(tag->x, 303);
      EXPECT_TRUE(tag->opaque);
      EXPECT_EQ(tag->background, kFore);
      // Drawn after every label, so nothing is drawn over it.
      EXPECT_EQ(&canvas.texts.back(), tag);
      for (int32_t y : shown) EXPECT_FALSE(Overlap(y, tag->y)) << y;
      // A label is left out only where it would meet the tag.
      for (int32_t y : hidden) EXPECT_LT(std::abs(y - tag->y), kH + 1) << y;
    } else {
      EXPECT_TRUE(hidden.empty());
    }
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) EXPECT_FALSE(Overlap(shown[i], shown[j])) << i << " " << j;
    // Every label, shown or left out, has its tick beside the pane.
    const auto ticks = canvas.SegmentsWith(SolidPen(kFore));
    EXPECT_EQ(ticks.size(), shown.size() + hidden.size());
    for (const auto& g : ticks) EXPECT_TRUE(g.x0 == 301 && g.x1 == 303 && g.y0 == g.y1);
  }
}

// The grid lines stand where the axis has its ticks, under the bid's line; the axis draws none.
TEST(PriceGridPainter, LinesAtTheAxisLevelsAndTheBid) {
  Scale s(121, 1.1990, 1.2110, 4, 1.2048);
  RecordingCanvas axis, grid;
  PaintPriceAxis(s.record, GreenOnBlack(), axis);
  PaintPriceGrid(s.record, GreenOnBlack(), grid);
  EXPECT_TRUE(axis.SegmentsInColour(kGrid).empty());
  EXPECT_TRUE(grid.texts.empty());
  const auto ticks = axis.SegmentsWith(SolidPen(kFore));
  const auto lines = grid.SegmentsWith(DashedPen(kGrid));
  ASSERT_EQ(ticks.size(), 4u);
  ASSERT_EQ(lines.size(), ticks.size());
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(lines[i].y0, ticks[i].y0);
    EXPECT_EQ(lines[i].y1, ticks[i].y0);
    EXPECT_EQ(lines[i].x0, 1);
    EXPECT_EQ(lines[i].x1, 299);
  }
  const auto bid = grid.SegmentsWith(SolidPen(kGrid));
  ASSERT_EQ(bid.size(), 1u);
  EXPECT_EQ(bid[0].y0, OverlayScale(s.record).Y(1.2048));
  // The bid's line comes last: where it meets a grid line it is the one seen.
  EXPECT_EQ(grid.segments.back().pen, SolidPen(kGrid));

  // Without the grid only the bid's line; without bars nothing at all.
  grid.Clear();
  s.record.grid = 0;
  PaintPriceGrid(s.record, GreenOnBlack(), grid);
  EXPECT_EQ(grid.segments.size(), 1u);
  grid.Clear();
  axis.Clear();
  s.record.grid = 1;
  s.record.barCount = 0;
  PaintPriceGrid(s.record, GreenOnBlack(), grid);
  PaintPriceAxis(s.record, GreenOnBlack(), axis);
  EXPECT_TRUE(grid.segments.empty());
  EXPECT_TRUE(axis.segments.empty() && axis.texts.empty());
}

// The data window keeps the top right corner of the prices and moves to the bottom left while
// the cursor is over it; every line of it inside its frame.
TEST(DataWindowPainter, TopRightUnlessTheCursorIsThere) {
  Scale s(300, 1.1990, 1.2110, 4, 1.2048);
  s.record.pricePane = {0, 0, 400, 300};
  const std::vector<DataRow> rows = {{"Time", "2024.01.02 10:00"}, {"Open", "1.2050"}, {"RSI(14)", "48.1234"}};
  struct Case {
    int32_t x, y;
    bool topRight;
  };
  for (const Case& c : {Case{50, 250, true}, Case{390, 10, false}, Case{300, 40, false}, Case{300, 200, true}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    RecordingCanvas canvas;
    const PaneRect box = PaintDataWindow(s.record, GreenOnBlack(), rows, c.x, c.y, canvas);
    ASSERT_EQ(canvas.rectangles.size(), 1u);
    EXPECT_EQ(canvas.rectangles[0].rect, box);
    EXPECT_EQ(canvas.rectangles[0].brush, kBack);
    if (c.topRight) {
      EXPECT_EQ(box.right, 400 - 4);
      EXPECT_EQ(box.top, 4);
    } else {
      EXPECT_EQ(box.left, 4);
      EXPECT_EQ(box.bottom, 300 - 4);
    }
    ASSERT_EQ(canvas.texts.size(), 2 * rows.size());
    for (const auto& t : canvas.texts) {
      const int32_t w = int32_t(t.text.size()) * RecordingCanvas::kCharWidth;
      EXPECT_TRUE(box.left < t.x && t.x + w < box.right && box.top < t.y && t.y + kH < box.bottom) << t.text;
    }
    // Labels and values stand apart on every line.
    for (size_t i = 0; i < canvas.texts.size(); i += 2) {
      const auto& label = canvas.texts[i];
      const auto& value = canvas.texts[i + 1];
      EXPECT_EQ(label.y, value.y);
      EXPECT_LT(label.x + int32_t(label.text.size()) * RecordingCanvas::kCharWidth, value.x);
    }
  }
  RecordingCanvas none;
  EXPECT_EQ(PaintDataWindow(s.record, GreenOnBlack(), {}, 50, 50, none), PaneRect{});
  EXPECT_TRUE(none.rectangles.empty() && none.texts.empty());
}

}  // namespace
}  // namespace fw::inds::test
