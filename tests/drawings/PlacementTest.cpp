// Hit tests, the magnet, moves and reshapes, on the H1 chart of the painter tests (bar h at
// x = 1 + 4h, price p at row 256 − (p − 1)·1024).
#include <gtest/gtest.h>

#include <cmath>

#include "Series.h"
#include "drawings/HitTest.h"
#include "drawings/Placement.h"

namespace fw::drawings {
namespace {

using test::HourTime;

// Checks how pointer positions turn into hits, anchors and edited drawings, on one chart of
// 60-minute bars with fixed anchors whose pixels are known. Hit tests go from a pixel to a part of
// a drawing, the magnet from a pixel to a bar's time and price, and moves from a pair of pixels to
// shifted anchors. Placing is fed anchors directly, click by click, and needs no projection.
const std::vector<core::Bar> kH1 = test::MakeSeries(60);

BarProjection Chart() { return BarProjection(test::MakeView(kH1, 60, 4, 0)); }

const Anchor kAt10{HourTime(10), 1.0625};  // (41, 192)
const Anchor kAt20{HourTime(20), 1.125};   // (81, 128)
const Anchor kAt15{HourTime(15), 1.1875};  // (61, 64)

Drawing WithId(Drawing d, uint32_t id) {
  d.id = id;
  return d;
}

// The trend line climbs 64 rows over 40 columns, 1.6 a column. At x = 95 its extension passes row
// 105.6, so the miss there comes from the segment's end at 81, while the ray at x = 101 is exactly
// on row 96. The channel's parallel runs 96 rows above the line, at row 48 for x = 71. Near an
// anchor the line is within reach too, and the anchor wins.
TEST(HitTest, PartsUnderThePointer) {
  struct Case {
    const char* what;
    Drawing d;
    double x, y;
    Hit want;
  };
  const Drawing trend = WithId(MakeDrawing(DrawingKind::TrendLine, {kAt10, kAt20}), 7);
  Drawing text = WithId(MakeDrawing(DrawingKind::Text, {kAt10}), 8);
  text.text = "pivot";  // 35 × 13 pixels by the default measure
  Drawing hidden = trend;
  hidden.style.hidden = true;
  // A Body hit carries anchor index -1, and a miss equals a default Hit. The last case is one row
  // from its line at row 256, but row 257 is outside the pane, which rules it out.
  const Case cases[] = {
      {"first anchor", trend, 42, 193, {HitPart::Anchor, 0, 7}},
      {"second anchor", trend, 81, 131, {HitPart::Anchor, 1, 7}},
      {"the middle of the line", trend, 61, 160, {HitPart::Body, -1, 7}},
      {"three pixels off the line", trend, 61, 163, {HitPart::Body, -1, 7}},
      {"eight pixels off the line", trend, 61, 168, {}},
      {"past the second anchor", trend, 95, 106, {}},
      {"a ray goes on past it",
       WithId(MakeDrawing(DrawingKind::Ray, {kAt10, kAt20}), 9),
       101,
       96,
       {HitPart::Body, -1, 9}},
      {"horizontal line far from its anchor",
       WithId(MakeDrawing(DrawingKind::HorizontalLine, {kAt10}), 2),
       700,
       190,
       {HitPart::Body, -1, 2}},
      {"vertical line", WithId(MakeDrawing(DrawingKind::VerticalLine, {kAt10}), 3), 43, 20, {HitPart::Body, -1, 3}},
      {"channel's parallel",
       WithId(MakeDrawing(DrawingKind::Channel, {kAt10, kAt20, kAt15}), 4),
       71,
       49,
       {HitPart::Body, -1, 4}},
      {"channel's third anchor",
       WithId(MakeDrawing(DrawingKind::Channel, {kAt10, kAt20, kAt15}), 4),
       60,
       64,
       {HitPart::Anchor, 2, 4}},
      {"rectangle's side",
       WithId(MakeDrawing(DrawingKind::Rectangle, {kAt10, kAt20}), 5),
       80,
       160,
       {HitPart::Body, -1, 5}},
      {"inside the rectangle, far from its sides",
       WithId(MakeDrawing(DrawingKind::Rectangle, {kAt10, kAt20}), 5),
       61,
       160,
       {}},
      {"inside a text", text, 60, 200, {HitPart::Body, -1, 8}},
      {"right of a text", text, 80, 200, {}},
      {"a hidden object", hidden, 61, 160, {}},
      {"outside the pane", WithId(MakeDrawing(DrawingKind::HorizontalLine, {Anchor{0, 1.0}}), 6), 400, 257, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HitTest(c.d, Chart(), c.x, c.y), c.want);
  }
}

// Both lines lie on row 192 at x = 20, away from the trend line's anchors at 1 and 41, so only the
// order in the list decides: the later drawing is on top.
TEST(HitTest, TopmostWinsAndTheMeasureIsTheCanvas) {
  const Drawing below = WithId(MakeDrawing(DrawingKind::HorizontalLine, {kAt10}), 1);
  const Drawing above = WithId(MakeDrawing(DrawingKind::TrendLine, {Anchor{HourTime(0), 1.0625}, kAt10}), 2);
  EXPECT_EQ(HitTopmost({below, above}, Chart(), 20, 192).id, 2u);
  EXPECT_EQ(HitTopmost({above, below}, Chart(), 20, 192).id, 1u);
  EXPECT_EQ(HitTopmost({above, below}, Chart(), 20, 150).part, HitPart::None);
  Drawing text = WithId(MakeDrawing(DrawingKind::Text, {kAt10}), 3);
  text.text = "pivot";
  HitOptions wide;
  // Five letters make a box of 100 × 30 from (41, 192), reaching (141, 222), which takes in (130,
  // 215). The default box of 35 × 13 ends at (76, 205).
  wide.measure = [](const std::string& s) { return inds::TextSize{int32_t(s.size()) * 20, 30}; };
  EXPECT_EQ(HitTest(text, Chart(), 130, 215).part, HitPart::None);
  EXPECT_EQ(HitTest(text, Chart(), 130, 215, wide).part, HitPart::Body);
}

// Weak snaps two rows away from the high or low but not 41 rows away; Strong snaps at any distance
// to the nearest price. Ctrl swaps Off with Strong and turns either of the other modes off. In
// each case the time is the bar's, snapped price or not.
TEST(Magnet, SnapsToTheBarsPrices) {
  // Bar 10: open 1.11, low 1.1085, high 1.113, close 1.1105, on rows 144, 145, 141 and 143.
  const core::Bar& bar = kH1[10];
  const double x = 42;  // nearest bar 10's column
  struct Case {
    const char* what;
    double y;
    MagnetMode mode;
    bool ctrl;
    double price;  // NaN: the pointer's own price
  };
  // NaN equals nothing, itself included, so the loop has to ask std::isnan before it picks the
  // expected price. With the magnet off on row 141 that price is about 1.1123, not the high of
  // 1.113 drawn there.
  const double own = std::nan("");
  const Case cases[] = {
      {"off", 141, MagnetMode::Off, false, own},
      {"weak, near the high", 139, MagnetMode::Weak, false, bar.high},
      {"weak, near the low", 147, MagnetMode::Weak, false, bar.low},
      {"weak, too far", 100, MagnetMode::Weak, false, own},
      {"strong, however far", 20, MagnetMode::Strong, false, bar.high},
      {"strong, below the bar", 250, MagnetMode::Strong, false, bar.low},
      {"ctrl turns off to strong", 20, MagnetMode::Off, true, bar.high},
      {"ctrl turns weak off", 139, MagnetMode::Weak, true, own},
      {"ctrl turns strong off", 139, MagnetMode::Strong, true, own},
  };
  const BarProjection p = Chart();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Anchor a = AnchorAt(p, x, c.y, c.mode, c.ctrl);
    EXPECT_EQ(a.time, bar.time);
    EXPECT_EQ(a.price, std::isnan(c.price) ? p.Price(c.y) : c.price);
  }
  // Beyond the last bar there is nothing to snap to.
  EXPECT_EQ(AnchorAt(p, 500, 20, MagnetMode::Strong, false).price, p.Price(20));
}

TEST(Placement, MoveKeepsTheOffsetsAndReshapeOneAnchor) {
  const Drawing trend = MakeDrawing(DrawingKind::TrendLine, {kAt10, kAt20});
  const BarProjection p = Chart();
  // Five bars right and 32 rows up.
  const Drawing moved = Moved(trend, p, 60, 160, 80, 128);
  // The pointer went 20 columns at 4 a bar, and 32 rows at 1024 to a price unit, so both anchors
  // gain five hours and 0.03125.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(moved.anchors[size_t(i)].time - trend.anchors[size_t(i)].time, 5 * 3600);
    EXPECT_DOUBLE_EQ(moved.anchors[size_t(i)].price - trend.anchors[size_t(i)].price, 32.0 / 1024);
  }
  // The slot a trend line does not use must stay at its default and not be shifted along.
  EXPECT_EQ(moved.anchors[2], Anchor{});
  const Drawing horizontal = Moved(MakeDrawing(DrawingKind::HorizontalLine, {kAt10}), p, 60, 160, 80, 128);
  // A line across the pane moves along one axis only: the horizontal one keeps its time, the
  // vertical one its price.
  EXPECT_EQ(horizontal.anchors[0].time, kAt10.time);
  const Drawing vertical = Moved(MakeDrawing(DrawingKind::VerticalLine, {kAt10}), p, 60, 160, 80, 128);
  EXPECT_EQ(vertical.anchors[0].price, kAt10.price);

  const Drawing reshaped = Reshaped(trend, 1, kAt15);
  EXPECT_EQ(reshaped.anchors[0], kAt10);
  EXPECT_EQ(reshaped.anchors[1], kAt15);
  EXPECT_EQ(Reshaped(trend, 2, kAt15), trend);  // a trend line has no third anchor
}

// Click returns true once the last anchor is set, and Done stays false until then. The pointer
// differs at each click in hour and price, so anchors stored in the wrong order would show.
TEST(Placing, ClicksGiveTheAnchorsInTurn) {
  struct Case {
    DrawingKind kind;
    int clicks;
  };
  const Case cases[] = {{DrawingKind::HorizontalLine, 1},
                        {DrawingKind::Text, 1},
                        {DrawingKind::TrendLine, 2},
                        {DrawingKind::Fibonacci, 2},
                        {DrawingKind::Channel, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(KindName(c.kind));
    Placing placing(c.kind, {0x00FF00, 2, LineStyle::Dashed, false, false});
    for (int i = 0; i < c.clicks; ++i) {
      const Anchor pointer{HourTime(i + 30), 1.1 + i * 0.01};
      // Before the click the preview has every missing anchor at the pointer.
      const Drawing preview = placing.Preview(pointer);
      for (int k = i; k < c.clicks; ++k) EXPECT_EQ(preview.anchors[size_t(k)], pointer);
      EXPECT_FALSE(placing.Done());
      EXPECT_EQ(placing.Click(pointer), i + 1 == c.clicks);
    }
    const Drawing d = placing.Result();
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.style.colour, 0x00FF00u);
    for (int i = 0; i < c.clicks; ++i) EXPECT_EQ(d.anchors[size_t(i)], (Anchor{HourTime(i + 30), 1.1 + i * 0.01}));
    EXPECT_EQ(DrawingProblem(d), "");
    // Only a Fibonacci drawing starts with levels, six of them.
    EXPECT_EQ(d.levels.size(), c.kind == DrawingKind::Fibonacci ? 6u : 0u);
    // A click past the last changes nothing.
    EXPECT_TRUE(placing.Click(Anchor{1, 1}));
    // The extra click still returns true, but its anchor must not overwrite one already placed.
    EXPECT_EQ(placing.Result(), d);
  }
}

}  // namespace
}  // namespace fw::drawings
