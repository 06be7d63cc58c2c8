// Every kind on a chart: its series in its pens inside its pane, its title, its cursor rows,
// the recalculation before drawing, the separate panes' levels and axis, and the crosshair.
#include <algorithm>

#include "PaintFixture.h"
#include "inds/Alligator.h"
#include "inds/PaneDraw.h"

namespace fw::inds::test {
namespace {

// With the slot formula x = 1 + slot * zoom, the left column of the pane stays free for its
// border. At zoom 2 the last of 200 slots is at 1 + 199 * 2 = 399, still inside the right edge of
// 401.
constexpr PaneRect kPricePane{0, 0, 401, 200};
// The height of 101 rows gives a 0 .. 100 indicator exactly one row per unit. The crosshair test's
// tag of 52.0000 relies on this, so changing the height changes that expected number.
constexpr PaneRect kLowerPane{0, 202, 401, 303};

// An empty pens list skips the segment checks, and a null title skips both the title check and the
// cursor row check.
struct KindCase {
  const char* name;
  const char* keys;
  std::vector<Pen> pens;  // each draws at least one segment
  const char* title;      // drawn by the pane (separate) or in the cursor rows (overlays)
};

const KindCase kKinds[] = {
    {"AC", "", {SolidPen(0x008000), SolidPen(0x0000FF)}, "AC"},
    {"AO", "", {SolidPen(0x008000), SolidPen(0x0000FF)}, "AO"},
    {"MACD", "", {SolidPen(0xC0C0C0), DashedPen(0x0000FF)}, "MACD(12,26,9)"},
    {"Momentum", "", {SolidPen(0xFF901E)}, "Mom(14)"},
    {"CCI", "", {SolidPen(0xAAB220)}, "CCI(14)"},
    {"RSI", "", {SolidPen(0x71B33C)}, "RSI(14)"},
    {"RSI", "period2=7\n", {SolidPen(0x71B33C), DashedPen(0xFFFFFF)}, "RSI(14,7)"},
    {"Stochastic Oscillator", "", {SolidPen(0x8E8E38), DashedPen(0x0000FF)}, "Stochastic(5,3,3)"},
    {"Williams %R", "", {SolidPen(0xD0E040)}, "%R(14)"},
    {"ADX", "", {SolidPen(0x8E8E38), DashedPen(0x008B8B), DashedPen(0x5BADFF)}, "ADX(14)"},
    {"ATR", "", {SolidPen(0x32CD32)}, "ATR(14)"},
    {"Moving Average", "", {SolidPen(0x0000FF)}, "SMA(21,0)"},
    {"Moving Average", "method=3\nshift=-2\n", {SolidPen(0x0000FF)}, "LWMA(21,-2)"},
    {"Alligator", "", {SolidPen(0xFF0000), SolidPen(0x0000FF), SolidPen(0x00A5FF)}, "Alligator(13,8,5)"},
    {"Parabolic SAR", "", {}, "SAR(0.02,0.20)"},
    {"Fractals", "", {SolidPen(0x808080)}, nullptr},
};

// Bars 100 .. 299 of a walk visible at zoom 2.
struct WalkChart : Paint {
  // Bar b lies at x = 1 + (b - 100) * 2, so bar 299 ends up at 399. The tests that aim the cursor
  // at a bar use this formula.
  WalkChart() : Paint(Walk(300), kPricePane, 2) { record.firstVisible = 100; }
};

TEST(KindPaint, EachKindDrawsItsSeriesWithItsPensAndItsTitle) {
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(std::string(k.name) + " " + k.keys);
    auto ind = Make(k.name, k.keys);
    ASSERT_TRUE(ind);
    const bool overlay = ind->Kind() == PaneKind::Overlay;
    // An overlay is given no rectangle of its own because it is drawn in the price pane.
    if (!overlay) ind->SetRect(kLowerPane);
    WalkChart p;
    p.DrawMain();
    // Clearing after DrawMain leaves only the indicator's own output on the canvas, so the pen and
    // clip checks cannot match something the main pane drew.
    p.canvas.Clear();
    p.Draw(*ind);
    // Drawing calculated the kind for the record's bars.
    EXPECT_EQ(ind->ValidCount(), 300);
    // Both clips start one pixel inside the left and top edges. On the right they differ: the
    // overlay clip stops at 400, one short of the pane's edge, while the separate pane's clip runs
    // to 401.
    const PaneRect clip = overlay ? PaneRect{1, 1, 400, 200} : PaneRect{1, 203, 401, 303};
    for (const Pen& pen : k.pens) {
      const auto segs = p.canvas.SegmentsWith(pen);
      ASSERT_FALSE(segs.empty()) << pen.colour;
      for (const auto& s : segs) {
        // The clip is optional, so its presence has to be asserted before the next line
        // dereferences it.
        ASSERT_TRUE(s.clip);
        EXPECT_EQ(*s.clip, clip);
      }
    }
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    if (std::string(k.name) == "Parabolic SAR") {
      ASSERT_FALSE(p.canvas.ellipses.empty());
      const auto& dot = p.canvas.ellipses[0];
      EXPECT_EQ(dot.brush, 0x00FF00u);
      // The dot measures 3 by 3 here at zoom 2 and again at zoom 8 in FractalChevronsAndSarDots,
      // so its size does not follow the zoom.
      EXPECT_EQ(dot.rect.right - dot.rect.left, 3);
      EXPECT_EQ(dot.rect.bottom - dot.rect.top, 3);
    }
    if (!k.title) continue;
    if (!overlay) {
      const auto* title = p.canvas.FindText(k.title);
      ASSERT_TRUE(title);
      EXPECT_EQ(title->x, 4);
      // This is the pane's top of 202 plus 2. The title is also expected without a clip, unlike
      // the series.
      EXPECT_EQ(title->y, 204);
      EXPECT_FALSE(title->clip);
    }
    // The cursor rows start with the title; separate panes at top + 2, overlays at their row.
    p.canvas.Clear();
    // The label row moves overlays alone: their title goes to 3 + 5 text heights, while a separate
    // pane keeps its title at 204 whatever row is set.
    ind->SetLabelRow(5);
    // Slot 150 is bar 250, well past the warm-up of the kinds in the table.
    p.Cursor(*ind, 1 + 150 * 2, 250);
    const auto* row = p.canvas.FindText(k.title);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->y, overlay ? 3 + 5 * RecordingCanvas::kTextHeight : 204);
    EXPECT_TRUE(row->opaque);
    EXPECT_EQ(row->background, kBack);
  }
}

TEST(KindPaint, DrawRecalculatesWhenTheBarCountChanged) {
  for (const char* name : {"AC", "ADX", "Alligator", "AO", "ATR", "CCI", "Fractals", "MACD", "Momentum",
                           "Moving Average", "Parabolic SAR", "RSI", "Stochastic Oscillator", "Williams %R"}) {
    SCOPED_TRACE(name);
    auto ind = Make(name);
    if (ind->Kind() != PaneKind::Overlay) ind->SetRect(kLowerPane);
    WalkChart p;
    // The chart still holds 300 bars and just the count in the record is lowered, so raising it to
    // 251 later reveals a bar that is already there.
    p.record.barCount = 250;
    p.DrawMain();
    p.Draw(*ind);
    EXPECT_EQ(ind->ValidCount(), 250);
    const std::vector<double> before(ind->Values(0), ind->Values(0) + 250);
    // One bar more: the new bar's values appear without anyone calling Calculate.
    p.record.barCount = 251;
    p.Draw(*ind);
    EXPECT_EQ(ind->ValidCount(), 251);
    // A new indicator run over the same 251 bars gives the reference. Comparing all values, not
    // just the newest, also catches older ones left stale or shifted by the recalculation.
    auto fresh = Make(name);
    RunOver(*fresh, Bars(p.bars.begin(), p.bars.begin() + 251));
    for (int32_t i = 0; i < 251; ++i) ASSERT_DOUBLE_EQ(ind->Values(0)[i], fresh->Values(0)[i]) << i;
  }
}

TEST(KindPaint, HostileBarsPaintWithoutFault) {
  // Zero, negative, huge and not-a-number prices, a negative volume: every pane still paints,
  // with every coordinate a plain int (the sanitizers watch the conversions).
  Bars bars = Walk(80);
  // The odd values sit on neighbouring bars, so an indicator's averaging window holds several of
  // them at once. NaN makes every ordered comparison false, which can upset a minimum or maximum
  // search, and 1e300 or infinity does not fit an int after scaling.
  bars[10].high = std::nan("");
  bars[11].low = 0;
  bars[12].close = -5;
  bars[13].open = 1e300;
  bars[14].high = INFINITY;
  bars[15].volume = -100;
  bars[40] = MakeBar(bars[40].time, 0, 0, 0, 0, 0);
  for (const char* name : {"AC", "ADX", "Alligator", "AO", "ATR", "CCI", "Fractals", "MACD", "Momentum",
                           "Moving Average", "Parabolic SAR", "RSI", "Stochastic Oscillator", "Williams %R"}) {
    SCOPED_TRACE(name);
    Paint p(bars, kPricePane, 4);
    p.record.volumes = 1;
    p.record.showDays = 1;
    auto ind = Make(name);
    if (ind->Kind() != PaneKind::Overlay) ind->SetRect(kLowerPane);
    p.DrawMain();
    p.Draw(*ind);
    // At zoom 4 with bar 0 in slot 0, x = 45 is bar 11 with the zero low and x = 57 is bar 14 with
    // the infinite high. The cursor rows therefore have to format values around the odd bars too.
    for (int32_t x : {1, 45, 57, 300}) {
      p.Cursor(p.main, x, 100);
      p.Cursor(*ind, x, 250);
    }
    // A kind may refuse the series or calculate all of it; a count in between would mean it
    // stopped halfway.
    EXPECT_TRUE(ind->ValidCount() == 0 || ind->ValidCount() == 80) << ind->ValidCount();
    EXPECT_FALSE(p.canvas.segments.empty());
  }
}

TEST(KindPaint, NothingWithoutAnAreaOrBars) {
  auto rsi = Make("RSI");
  // A zero rectangle stands for a pane without an area; neither the line nor the title may be
  // drawn.
  rsi->SetRect({0, 0, 0, 0});
  WalkChart p;
  p.Draw(*rsi);
  EXPECT_TRUE(p.canvas.segments.empty());
  EXPECT_TRUE(p.canvas.texts.empty());

  // Overlays on a chart without bars draw nothing.
  Bars none;
  Paint empty(none, kPricePane, 2);
  empty.DrawMain();
  empty.canvas.Clear();
  for (const char* name : {"Moving Average", "Alligator", "Parabolic SAR", "Fractals"}) {
    auto ind = Make(name);
    empty.Draw(*ind);
    empty.Cursor(*ind, 50, 50);
  }
  EXPECT_TRUE(empty.canvas.segments.empty());
  EXPECT_TRUE(empty.canvas.ellipses.empty());
  EXPECT_TRUE(empty.canvas.texts.empty());
}

TEST(OverlayPaint, AlligatorReachesIntoTheShiftedSpace) {
  auto alligator = Make("Alligator");
  Paint p(Walk(60), kPricePane, 4);  // 99 slots, 60 bars: empty slots on the right
  p.DrawMain();
  p.canvas.Clear();
  p.Draw(*alligator);
  const struct {
    uint32_t colour;
    int32_t shift;
  } kLines[] = {{0xFF0000, 8}, {0x0000FF, 5}, {0x00A5FF, 3}};
  for (const auto& l : kLines) {
    const auto segs = p.canvas.SegmentsWith(SolidPen(l.colour));
    ASSERT_FALSE(segs.empty());
    // The last point is bar 59 of the line drawn at slot 59 + shift.
    EXPECT_EQ(segs.back().x1, 1 + (59 + l.shift) * 4) << l.colour;
  }
}

TEST(OverlayPaint, FractalChevronsAndSarDots) {
  // One clear up fractal at bar 3 and down fractal at bar 8.
  Bars bars;
  // The highs peak at 1.25 on bar 3. Each low is 0.01 under its high, so the lowest low is 1.18 on
  // bar 8, which is why downY below uses 1.19 - 0.01.
  const double highs[] = {1.21, 1.22, 1.23, 1.25, 1.23, 1.22, 1.21, 1.20, 1.19, 1.20, 1.21, 1.22};
  for (int i = 0; i < 12; ++i)
    bars.push_back(MakeBar(i * 60, highs[i] - 0.005, highs[i], highs[i] - 0.01, highs[i] - 0.005));
  auto fractals = Make("Fractals");
  Paint p(bars, kPricePane, 8);
  p.DrawMain();
  p.canvas.Clear();
  p.Draw(*fractals);
  // The scale is rebuilt from the price range in the record, so the expected rows follow the
  // chart's own range instead of fixed numbers.
  const PaneScale s(kPricePane, p.record.priceBottom, p.record.priceTop);
  const auto segs = p.canvas.SegmentsWith(SolidPen(0x808080));
  // Each fractal takes four strokes: segments 0 to 3 belong to the up mark and 4 to 7 to the down
  // mark. The checks depend on this drawing order. The two tips of a mark are 4 rows apart, at upY
  // - 9 and upY - 5, and at downY + 7 and downY + 3.
  ASSERT_EQ(segs.size(), 8u);
  const int32_t upX = 1 + 3 * 8;
  const int32_t upY = s.Y(1.25) + 1;
  EXPECT_EQ(segs[0].x0, upX);
  EXPECT_EQ(segs[0].y0, upY - 9);
  EXPECT_EQ(segs[0].x1, upX + 4);
  EXPECT_EQ(segs[0].y1, upY - 1);
  EXPECT_EQ(segs[3].y0, upY - 5);
  EXPECT_EQ(segs[3].x1, upX - 4);
  const int32_t downX = 1 + 8 * 8;
  const int32_t downY = s.Y(1.19 - 0.01) + 1;
  EXPECT_EQ(segs[4].x0, downX);
  EXPECT_EQ(segs[4].y0, downY + 7);
  EXPECT_EQ(segs[6].y0, downY + 3);
  EXPECT_EQ(segs[7].y1, downY - 1);

  auto sar = Make("Parabolic SAR");
  p.canvas.Clear();
  p.Draw(*sar);
  ASSERT_FALSE(p.canvas.ellipses.empty());
  for (const auto& dot : p.canvas.ellipses) {
    // This inverts left = 1 + slot * 8 - 1 to get the slot back. The slot also serves as the bar
    // index because the first visible bar is 0.
    const int32_t slot = (dot.rect.left + 1 - 1) / 8;
    const int32_t y = s.Y(sar->Values(0)[slot]) + 1;
    // With the right and bottom edges excluded, the 3 by 3 square is centred on x = 1 + slot * 8
    // and on the row s.Y(value).
    EXPECT_EQ(dot.rect, (PaneRect{1 + slot * 8 - 1, y - 2, 1 + slot * 8 + 2, y + 1}));
  }
}

TEST(SeparatePane, PercentLevelsAndAxisOfRsi) {
  auto rsi = Make("RSI");
  rsi->SetRect({0, 200, 300, 301});
  WalkChart p;
  p.Draw(*rsi);
  const auto grid = p.canvas.SegmentsWith(DashedPen(kGrid));
  // Searching with any_of lets other grid lines share the dashed pen without disturbing the check.
  for (int32_t y : {275, 250, 225})  // 301 − (q·100/100 + 1)
    EXPECT_TRUE(std::any_of(grid.begin(), grid.end(), [y](const auto& g) {
      return g.y0 == y && g.y1 == y && g.x0 == 1 && g.x1 == 301;
    })) << y;
  // Inner labels start 7 rows above their tick. The end labels are kept inside the pane instead:
  // "0" starts at 289 and "100" at 201. The formula would put 100 at row 200, the pane's top edge,
  // but its tick is expected one row lower at 201.
  const struct {
    const char* text;
    int32_t textY, tickY;
  } kLabels[] = {
      {"0", 301 - 12, 300}, {"25", 275 - 7, 275}, {"50", 250 - 7, 250}, {"75", 225 - 7, 225}, {"100", 201, 201}};
  const auto ticks = p.canvas.SegmentsWith(SolidPen(kFore));
  for (const auto& l : kLabels) {
    SCOPED_TRACE(l.text);
    const auto* t = p.canvas.FindText(l.text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->x, 304);
    EXPECT_EQ(t->y, l.textY);
    EXPECT_TRUE(t->opaque);
    EXPECT_EQ(t->background, kBack);
    EXPECT_EQ(t->colour, kFore);
    const int32_t y = l.tickY;
    EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(),
                            [y](const auto& g) { return g.y0 == y && g.y1 == y && g.x0 == 300 && g.x1 == 302; }));
  }
}

// In a low pane the axis keeps its top and bottom labels while they fit, and every tick; a label
// that would cover another is left out, never written over it.
TEST(SeparatePane, AxisLabelsNeverCoverOneAnother) {
  for (const std::string kind : {"RSI", "Stochastic Oscillator", "MACD", "CCI"}) {
    const bool edges = kind != "CCI";  // the CCI labels only its levels
    for (int32_t height : {100, 40, 30, 20, 12}) {
      SCOPED_TRACE(testing::Message() << kind << ", " << height << " px");
      auto pane = Make(kind);
      pane->SetRect({0, 200, 300, 200 + height});
      WalkChart p;
      p.Draw(*pane);
      std::vector<const RecordingCanvas::TextOp*> axis;
      for (const auto& t : p.canvas.texts)
        if (t.x == 304) axis.push_back(&t);
      // The top and the bottom labels both fit from two text heights up.
      ASSERT_GE(axis.size(), edges && height >= 30 ? 2u : 1u);
      for (size_t i = 0; i < axis.size(); ++i) {
        for (size_t j = i + 1; j < axis.size(); ++j) {
          EXPECT_GE(std::abs(axis[i]->y - axis[j]->y), RecordingCanvas::kTextHeight)
              << axis[i]->text << " and " << axis[j]->text;
        }
      }
      if (height == 100 && kind == "RSI") {
        EXPECT_EQ(axis.size(), 5u);  // room for every level
      }
    }
  }
}

TEST(SeparatePane, OscillatorHistogramColoursFollowTheSlope) {
  auto ao = Make("AO");
  ao->SetRect(kLowerPane);
  WalkChart p;
  p.Draw(*ao);
  const PaneScale s(kLowerPane, ao->Bottom(), ao->Top());
  const double* v = ao->Values(0);
  std::vector<RecordingCanvas::Segment> bars;
  for (const auto& seg : p.canvas.segments)
    if (seg.Vertical() && seg.y0 == s.Y(0) && (seg.pen.colour == 0x008000 || seg.pen.colour == 0x0000FF))
      bars.push_back(seg);
  ASSERT_EQ(bars.size(), 200u);  // every visible value is non-zero
  uint32_t colour = 0x008000;
  for (int32_t i = 100; i < 300; ++i) {
    if (i > 100 && v[i] > v[i - 1]) colour = 0x008000;
    if (i > 100 && v[i] < v[i - 1]) colour = 0x0000FF;
    const auto& seg = bars[size_t(i - 100)];
    EXPECT_EQ(seg.x0, 1 + (i - 100) * 2);
    EXPECT_EQ(seg.y1, s.Y(v[i]));
    EXPECT_EQ(seg.pen.colour, colour) << i;
  }
  // Axis: top, zero at the zero line, bottom, all with four decimals.
  EXPECT_TRUE(p.canvas.FindText(Printf("%.4lf", ao->Top())));
  EXPECT_TRUE(p.canvas.FindText(Printf("%.4lf", ao->Bottom())));
  ASSERT_TRUE(p.canvas.FindText("0.0000"));
  EXPECT_EQ(p.canvas.FindText("0.0000")->y, s.Y(0) - 6 - 1);
}

TEST(SeparatePane, LinesSkipZerosAndRestartAfterThem) {
  // Williams %R at a close equal to the highest high is 0: a gap in the line.
  Bars bars;
  for (int i = 0; i < 40; ++i) {
    // The high stays 0.0005 above the close, so no ordinary bar closes at the highest high and bar
    // 30 is the sole zero after the warm-up.
    const double c = 1.2 + 0.001 * (i % 7);
    bars.push_back(MakeBar(i * 60, c, c + 0.0005, c - 0.0005, c));
  }
  bars[30].close = bars[30].high = 1.3;  // a new high closed at its top
  auto wr = Make("Williams %R");
  wr->SetRect(kLowerPane);
  Paint p(bars, kPricePane, 4);
  p.Draw(*wr);
  ASSERT_EQ(wr->Values(0)[30], 0.0);
  const auto line = p.canvas.SegmentsWith(SolidPen(0xD0E040));
  const int32_t gapX = 1 + 30 * 4;
  // The test rejects segments that end at the gap as well as ones that bridge it: a line from bar
  // 29 to bar 31 would run from 117 to 125 across 121.
  for (const auto& s : line) EXPECT_FALSE(s.x0 <= gapX && gapX <= s.x1) << s.x0 << ".." << s.x1;
  // Bars 14 .. 29 and 31 .. 39 have values: 15 + 8 segments.
  EXPECT_EQ(line.size(), 23u);
}

TEST(Crosshair, VerticalLineInEveryPaneValueTagOnlyInItsOwn) {
  auto rsi = Make("RSI");
  rsi->SetRect(kLowerPane);
  auto ma = Make("Moving Average");
  WalkChart p;
  p.DrawMain();
  p.Draw(*ma);
  p.Draw(*rsi);
  p.canvas.Clear();
  const int32_t x = 101;
  const int32_t y = 250;
  for (Indicator* pane : {static_cast<Indicator*>(&p.main), ma.get(), rsi.get()}) p.Cursor(*pane, x, y);

  const auto cross = p.canvas.SegmentsWith(SolidPen(kFore));
  std::vector<RecordingCanvas::Segment> vertical;
  std::vector<RecordingCanvas::Segment> horizontal;
  for (const auto& s : cross) (s.Vertical() ? vertical : horizontal).push_back(s);
  ASSERT_EQ(vertical.size(), 2u);
  EXPECT_EQ(vertical[0].y0, 1);
  EXPECT_EQ(vertical[0].y1, 200);
  EXPECT_EQ(vertical[1].y0, 203);
  EXPECT_EQ(vertical[1].y1, 303);
  ASSERT_EQ(horizontal.size(), 1u);
  EXPECT_EQ(horizontal[0].y0, y);
  EXPECT_EQ(horizontal[0].x0, 1);
  EXPECT_EQ(horizontal[0].x1, 401);

  // The value of row 250 in the 0 .. 100 pane: 100·(303 − 250 − 1) / (303 − 202 − 1).
  std::vector<RecordingCanvas::TextOp> tags;
  for (const auto& t : p.canvas.texts)
    if (t.background == kFore) tags.push_back(t);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].text, " 52.00 ");  // the RSI's two decimals
  EXPECT_EQ(tags[0].x, 401 + 3);
  EXPECT_EQ(tags[0].y, y - 6);
  EXPECT_EQ(tags[0].colour, kBack);

  // In the price pane the tag is the price there, and the RSI pane has no horizontal line.
  p.canvas.Clear();
  for (Indicator* pane : {static_cast<Indicator*>(&p.main), ma.get(), rsi.get()}) p.Cursor(*pane, x, 100);
  std::string value;
  ASSERT_TRUE(p.main.ValueAtY(p.record, 100, value));
  size_t found = 0;
  for (const auto& t : p.canvas.texts)
    if (t.background == kFore) {
      ++found;
      EXPECT_EQ(t.text, value.substr(4) + " ");
    }
  EXPECT_EQ(found, 1u);
  EXPECT_FALSE(p.canvas.FindText(" 52.0000 "));
}

TEST(CursorRows, SeparatePaneRowsAndAlignedLabels) {
  auto adx = Make("ADX");
  adx->SetRect(kLowerPane);
  WalkChart p;
  p.Draw(*adx);
  p.canvas.Clear();
  const int32_t b = 150;
  // Row 5 lies in the price pane, yet the ADX rows are expected all the same: they depend on the
  // cursor's x, not on it being inside their pane.
  p.Cursor(*adx, 1 + (b - 100) * 2, 5);
  // The labels are right-aligned to the longest one. " V: " has 4 characters against 6, so it
  // starts two characters further right, and the values share one column.
  const int32_t column = 4 + 6 * RecordingCanvas::kCharWidth;  // x0 + width of " +DI: "
  const struct {
    const char* label;
    int array;
  } kRows[] = {{" V: ", 0}, {" +DI: ", 1}, {" -DI: ", 2}};
  for (size_t r = 0; r < 3; ++r) {
    const auto* label = p.canvas.FindText(kRows[r].label);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->x + int32_t(std::string(kRows[r].label).size()) * RecordingCanvas::kCharWidth, column);
    // The title takes row 0 at 204, so the values begin one text height below it.
    EXPECT_EQ(label->y, 204 + int32_t(r + 1) * RecordingCanvas::kTextHeight);
    const auto* value = p.canvas.FindText(Printf("%.4lf ", adx->Values(kRows[r].array)[b]));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->x, column);
    EXPECT_EQ(value->y, label->y);
  }
  // RSI without a second period has no " S: " row.
  auto rsi = Make("RSI");
  rsi->SetRect(kLowerPane);
  p.Draw(*rsi);
  p.canvas.Clear();
  p.Cursor(*rsi, 1 + (b - 100) * 2, 5);
  EXPECT_TRUE(p.canvas.FindText(" V: "));
  EXPECT_FALSE(p.canvas.FindText(" S: "));
}

}  // namespace

// Every line over the prices is named with its parameters while no cursor is over the chart: the
// title row stands at the overlay's label row, drawn with the chart, in the cursor rows' colours.
TEST(OverlayPaint, TitlesWithTheirParametersAreDrawnWithTheChart) {
  const struct {
    const char* kind;
    const char* keys;
    const char* title;
  } kCases[] = {
      {"Moving Average", "", "SMA(21,0)"},
      {"Moving Average", "method=1\nperiod=50\nshift=3\n", "EMA(50,3)"},
      {"Alligator", "", "Alligator(13,8,5)"},
      {"Parabolic SAR", "", "SAR(0.02,0.20)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.title);
    auto overlay = Make(c.kind, c.keys);
    overlay->SetLabelRow(7);
    WalkChart p;
    p.DrawMain();
    p.canvas.Clear();
    p.Draw(*overlay);
    const auto* title = p.canvas.FindText(c.title);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->x, kPricePane.left + 4);
    EXPECT_EQ(title->y, kPricePane.top + 3 + 7 * RecordingCanvas::kTextHeight);
    EXPECT_TRUE(title->opaque);
    EXPECT_EQ(title->background, kBack);
    EXPECT_EQ(title->colour, kFore);
  }
}

// The Alligator's lips are not the candles' green, in either scheme.
TEST(OverlayPaint, AlligatorLinesStandApartFromTheCandles) {
  auto alligator = Make("Alligator");
  const auto* a = static_cast<const Alligator*>(alligator.get());
  for (int line : {Alligator::kJaw, Alligator::kTeeth, Alligator::kLips})
    for (uint32_t candles : {kBarColour, 0x000000u, 0xFFFFFFu}) EXPECT_NE(a->LineColour(line), candles) << line;
}

// One count of decimals per pane: every axis label of an oscillator and its crosshair tag (after
// "Val: ") have the same decimals; over the prices the symbol's digits.
TEST(SeparatePane, AxisLabelsAndTheCrosshairTagShareTheirDecimals) {
  const struct {
    const char* kind;
    int decimals;
  } kCases[] = {{"MACD", 4}, {"AO", 4}, {"AC", 4}, {"ATR", 4}, {"Momentum", 2}, {"ADX", 2}};
  auto decimalsOf = [](const std::string& text) {
    const size_t dot = text.find('.');
    return dot == std::string::npos ? 0 : int(text.size() - dot - 1);
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    auto ind = Make(c.kind);
    ind->SetRect(kLowerPane);
    WalkChart p;
    p.DrawMain();
    p.canvas.Clear();
    p.Draw(*ind);
    EXPECT_EQ(ind->Decimals(p.record), c.decimals);
    int labels = 0;
    for (const auto& t : p.canvas.texts) {
      if (t.x != kLowerPane.right + 4) continue;
      ++labels;
      EXPECT_EQ(decimalsOf(t.text), c.decimals) << t.text;
    }
    EXPECT_GE(labels, 2);
    std::string tag;
    ASSERT_TRUE(ind->ValueAtY(p.record, (kLowerPane.top + kLowerPane.bottom) / 2, tag));
    EXPECT_EQ(decimalsOf(tag), c.decimals) << tag;
  }
  for (int digits : {2, 3, 5}) {
    SCOPED_TRACE(digits);
    Paint p(Walk(300), kPricePane, 2, digits);
    p.DrawMain();
    std::string tag;
    ASSERT_TRUE(p.main.ValueAtY(p.record, 100, tag));
    EXPECT_EQ(decimalsOf(tag), digits) << tag;
    auto average = Make("Moving Average");
    average->SetLabelRow(5);
    p.Draw(*average);
    p.canvas.Clear();
    p.Cursor(*average, 1 + 150 * 2, 100);
    const auto& texts = p.canvas.texts;
    const auto v = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.text == " V: "; });
    ASSERT_TRUE(v != texts.end() && v + 1 != texts.end());
    const std::string value = (v + 1)->text;  // "%.*f "
    EXPECT_EQ(decimalsOf(value.substr(0, value.size() - 1)), digits) << value;
  }
}

// The data window names each overlay with its parameters, as its label on the chart does, and
// shows the Alligator's lines as drawn at that bar (each shifted right by its shift).
TEST(OverlayPaint, DataWindowNamesOverlaysWithTheirParameters) {
  const struct {
    const char* kind;
    const char* name;
  } kCases[] = {{"Moving Average", "SMA(21,0)"},
                {"Alligator", "Alligator(13,8,5)"},
                {"Parabolic SAR", "SAR(0.02,0.20)"},
                {"Fractals", "Fractals"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    auto overlay = Make(c.kind);
    WalkChart p;
    p.DrawMain();
    p.Draw(*overlay);
    std::vector<DataRow> rows;
    overlay->DataRows(150, 4, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].label, c.name);
    if (std::string(c.kind) != "Alligator") continue;
    const auto* a = static_cast<const Alligator*>(overlay.get());
    std::string want;
    for (int line : {Alligator::kJaw, Alligator::kTeeth, Alligator::kLips})
      want += (want.empty() ? "" : " ") + Printf("%.4f", a->Values(line)[150 - a->LineShift(line)]);
    EXPECT_EQ(rows[0].value, want);
  }
}

}  // namespace fw::inds::test
