// The price pane's geometry: value-to-pixel mapping, bar ticks per zoom, candles, the thinned
// price axis, the last-price tag, trade lines, day separators, volumes and the cursor rows.
#include <algorithm>
#include <set>

#include "PaintFixture.h"
#include "inds/ChartPainters.h"
#include "inds/ChartTrades.h"
#include "inds/PaneDraw.h"

namespace fw::inds::test {
namespace {

TEST(PaneScale, MapsValuesWithTruncation) {
  const PaneScale s({0, 0, 50, 101}, 1.0, 2.0);  // 100 pixels per unit
  ASSERT_TRUE(s.Valid());
  EXPECT_EQ(s.Y(1.0), 100);
  EXPECT_EQ(s.Y(2.0), 0);
  EXPECT_EQ(s.Y(1.5), 50);
  EXPECT_EQ(s.Y(1.0149), 99);   // 1.49 pixels truncate to 1
  EXPECT_EQ(s.Y(0.9851), 101);  // -1.49 truncates toward zero
  EXPECT_FALSE(PaneScale({0, 0, 50, 101}, 1.0, 1.0).Valid());
  // Absurd values stay far outside the pane instead of overflowing.
  EXPECT_GT(s.Y(-1e300), 1000000);
  EXPECT_LT(s.Y(1e300), -1000000);
}

TEST(PaneScale, SeriesLinesSkipValuesThatAreNotNumbers) {
  Bars bars = Walk(6);
  ChartRecord record = RecordOf(bars);
  record.firstVisible = 0;
  record.zoom = 10;
  const ChartColors colours = GreenOnBlack();
  RecordingCanvas canvas;
  PaneDrawer d(canvas, colours, record);
  const PaneScale s({0, 0, 100, 101}, 0.0, 10.0);
  const double values[] = {1, std::nan(""), 2, 3, INFINITY, 4};
  SeriesLine(d, s, values, 6, 0, 100, NonZero, Never);
  // Only 2 → 3 is a segment: the others have a gap on one side.
  ASSERT_EQ(canvas.segments.size(), 1u);
  EXPECT_EQ(canvas.segments[0].x0, 21);
  EXPECT_EQ(canvas.segments[0].y0, s.Y(2));
  EXPECT_EQ(canvas.segments[0].x1, 31);
}

TEST(PricePane, TickHalfWidthsByZoom) {
  const struct { int32_t zoom, half; } kCases[] = {{1, 0}, {2, 0}, {4, 1}, {8, 2}, {16, 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.zoom);
    EXPECT_EQ(TickHalfWidth(c.zoom), c.half);
    Paint p(Walk(40), {0, 0, 801, 301}, c.zoom);
    p.DrawMain();
    const PaneScale s(p.main.Rect(), p.main.Bottom(), p.main.Top());
    const auto segs = p.canvas.SegmentsWith(SolidPen(kBarColour));
    const size_t perBar = c.half > 0 ? 3 : 1;
    ASSERT_EQ(segs.size(), 40 * perBar);
    for (int32_t b = 0; b < 40; ++b) {
      const core::Bar& bar = p.bars[size_t(b)];
      const int32_t x = 1 + b * c.zoom;
      const auto& wick = segs[size_t(b) * perBar];
      EXPECT_EQ(wick.x0, x);
      EXPECT_EQ(wick.x1, x);
      EXPECT_EQ(wick.y0, s.Y(bar.high));
      EXPECT_EQ(wick.y1, s.Y(bar.low) + 1);  // the low's row included
      if (c.half == 0) continue;
      const auto& open = segs[size_t(b) * perBar + 1];
      const auto& close = segs[size_t(b) * perBar + 2];
      EXPECT_EQ(open.x0, x - c.half);
      EXPECT_EQ(open.x1, x);
      EXPECT_EQ(open.y0, s.Y(bar.open));
      EXPECT_EQ(close.x0, x + 1);
      EXPECT_EQ(close.x1, x + c.half + 1);
      EXPECT_EQ(close.y0, s.Y(bar.close));
    }
  }
}

TEST(PricePane, CandlesFillFallingAndRisingBodies) {
  Paint p({MakeBar(0, 1.2050, 1.2100, 1.2000, 1.2020), MakeBar(60, 1.2020, 1.2090, 1.2010, 1.2080)}, {0, 0, 201, 201},
          8);
  p.record.chartType = 1;
  p.DrawMain();
  const PaneScale s(p.main.Rect(), p.main.Bottom(), p.main.Top());
  ASSERT_EQ(p.canvas.rectangles.size(), 2u);
  const auto& falling = p.canvas.rectangles[0];
  EXPECT_EQ(falling.rect, (PaneRect{1 - 2, s.Y(1.2050), 1 + 3, s.Y(1.2020) + 1}));
  EXPECT_EQ(falling.brush, kFore);
  EXPECT_EQ(falling.pen, SolidPen(kBarColour));
  const auto& rising = p.canvas.rectangles[1];
  EXPECT_EQ(rising.rect, (PaneRect{9 - 2, s.Y(1.2080), 9 + 3, s.Y(1.2020) + 1}));
  EXPECT_EQ(rising.brush, kBack);

  // Line chart: one polyline through the closes.
  p.canvas.Clear();
  p.record.chartType = 2;
  p.DrawMain();
  const auto line = p.canvas.SegmentsWith(SolidPen(kBarColour));
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].x0, 1);
  EXPECT_EQ(line[0].y0, s.Y(1.2020));
  EXPECT_EQ(line[0].x1, 9);
  EXPECT_EQ(line[0].y1, s.Y(1.2080));
}

// Lows of 1.2000 and highs of 1.2100: the range becomes 1.199 .. 1.211, and a pane 121 pixels
// high gives 10000 pixels per unit, 5 pixels per label step of 0.0005.
Bars AxisBars() {
  Bars bars;
  for (int i = 0; i < 10; ++i) bars.push_back(MakeBar(i * 3600, 1.2050, 1.2100, 1.2000, 1.2060));
  return bars;
}

TEST(PricePane, PriceLabelsEveryHalfPipThinnedTo32Pixels) {
  Paint p(AxisBars(), {0, 0, 300, 121});
  p.DrawMain();
  EXPECT_DOUBLE_EQ(p.main.Bottom(), 1.199);
  EXPECT_DOUBLE_EQ(p.main.Top(), 1.211);
  EXPECT_DOUBLE_EQ(p.record.priceBottom, 1.199);
  EXPECT_DOUBLE_EQ(p.record.priceTop, 1.211);
  EXPECT_EQ(p.record.pricePane, (PaneRect{0, 0, 300, 121}));

  std::vector<RecordingCanvas::TextOp> labels;
  int hidden = 0;
  for (const auto& t : p.canvas.texts)
    if (t.x == 305) (t.text.empty() ? ++hidden : (labels.push_back(t), 0));
  EXPECT_EQ(hidden, 1);
  // Steps 1, 8, 15 and 22 from the bottom: six steps are 30 pixels, too close. The text of step
  // 15 (1.2065) would stand under the last-price tag of the close, 1.2060: the tag wins.
  ASSERT_EQ(labels.size(), 3u);
  const char* kWant[] = {"1.1995", "1.2030", "1.2100"};
  const int kStep[] = {1, 8, 22};
  ASSERT_TRUE(p.canvas.FindText(" 1.2060 "));
  const PaneScale s(p.main.Rect(), p.main.Bottom(), p.main.Top());
  auto yOf = [&s](int step) { return s.Y(1.199 + step * 0.0005); };
  int32_t lastY = 121 + 30;
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].text, kWant[i]);
    const int32_t y = yOf(kStep[i]);
    EXPECT_GE(lastY - y, 32);
    EXPECT_EQ(labels[i].y, y - RecordingCanvas::kTextHeight / 2);
    EXPECT_FALSE(labels[i].opaque);
    EXPECT_EQ(labels[i].colour, kFore);
    EXPECT_EQ(labels[i].font, (Font{"Tahoma", 70}));
    lastY = y;
  }
  // Each label has its tick and its horizontal grid line, the one under the tag too.
  const auto ticks = p.canvas.SegmentsWith(SolidPen(kFore));
  const auto grid = p.canvas.SegmentsWith(DashedPen(kGrid));
  for (int step : {1, 8, 15, 22}) {
    const int32_t y = yOf(step);
    EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(), [y](const auto& g) {
      return g.x0 == 301 && g.x1 == 303 && g.y0 == y && g.y1 == y;
    })) << step;
    EXPECT_TRUE(std::any_of(grid.begin(), grid.end(), [y](const auto& g) {
      return g.x0 == 1 && g.x1 == 299 && g.y0 == y && g.y1 == y;
    })) << step;
  }
  // Without the grid the labels stay and the horizontal grid lines go.
  p.canvas.Clear();
  p.record.grid = 0;
  p.DrawMain();
  EXPECT_TRUE(p.canvas.SegmentsWith(DashedPen(kGrid)).empty());
  EXPECT_TRUE(p.canvas.FindText("1.2030"));
}

TEST(PricePane, LabelsOfAFinelyQuotedSymbolStayFew) {
  // Eight digits over a wide range: millions of candidate steps, still one label per 32 pixels.
  Bars bars;
  for (int i = 0; i < 5; ++i) bars.push_back(MakeBar(i * 60, 150, 200, 100, 150));
  Paint p(bars, {0, 0, 300, 321}, 4, 8);
  p.DrawMain();
  std::vector<int32_t> ys;
  for (const auto& t : p.canvas.texts)
    if (t.x == 305) ys.push_back(t.y);
  ASSERT_GE(ys.size(), 5u);
  ASSERT_LE(ys.size(), 11u);
  for (size_t i = 1; i < ys.size(); ++i) EXPECT_GE(ys[i - 1] - ys[i], 32);

  // A pane one pixel high has room for one label at most, however many steps the range has.
  Paint flat(bars, {0, 0, 300, 1}, 4, 8);
  flat.DrawMain();
  int labels = 0;
  for (const auto& t : flat.canvas.texts) labels += t.x == 305;
  EXPECT_LE(labels, 1);
}

TEST(PricePane, LastPriceTagOnlyInsideTheRange) {
  Bars bars = AxisBars();
  bars.push_back(MakeBar(40000, 1.2060, 1.2500, 1.2060, 1.2450));  // far above the others
  Paint p(bars, {0, 0, 300, 121});
  p.record.visibleCapacity = 10;  // the newest bar is off to the right
  p.DrawMain();
  for (const auto& t : p.canvas.texts) EXPECT_NE(t.text, " 1.2450 ");
  EXPECT_TRUE(p.canvas.SegmentsWith(SolidPen(kGrid)).empty());

  // Scrolled to it, the tag shows: the close in a box of the foreground colour.
  p.canvas.Clear();
  p.record.firstVisible = 1;
  p.DrawMain();
  const PaneScale s(p.main.Rect(), p.main.Bottom(), p.main.Top());
  const auto* tag = p.canvas.FindText(" 1.2450 ");
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->x, 303);
  EXPECT_EQ(tag->y, s.Y(1.2450) - 6);
  EXPECT_TRUE(tag->opaque);
  EXPECT_EQ(tag->background, kFore);
  EXPECT_EQ(tag->colour, kBack);
  const auto line = p.canvas.SegmentsWith(SolidPen(kGrid));
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].y0, s.Y(1.2450));
  EXPECT_EQ(line[0].x0, 1);
  EXPECT_EQ(line[0].x1, 299);
}

class TradeLinesTest : public ::testing::Test {
 protected:
  void Show(const std::vector<TradeLine>& trades, bool show = true) {
    source_ = [trades, show](std::vector<TradeLine>& out) {
      out = trades;
      return show;
    };
  }
  // The source's lines of the record's symbol, nothing valued.
  void PaintTradeLayer(ChartRecord& record, const ChartColors& colours, Canvas& canvas) const {
    const core::PriceLookup none = [](const std::string&, bool) { return std::nullopt; };
    inds::PaintTradeLayer(record, colours, ShownTradeLines(source_, record.symbol), none, canvas);
  }
  TradeLineSource source_;
};

TEST_F(TradeLinesTest, OnlyTheChartsSymbolInsideThePane) {
  using core::TradeType;
  Show({{11, TradeType::Buy, "eurusd", 1.2030, 1.2010, 1.2080, 100, 12.5, 4, {}, {}},  // with stop loss and take profit
        {12, TradeType::SellStop, "EURUSD", 1.2060, 0, 0, 50, 0, 4, {}, {}},           // no level lines
        {13, TradeType::Sell, "GBPUSD", 1.2040, 1.2020, 0, 100, 0, 4, {}, {}},         // another symbol
        {14, TradeType::BuyLimit, "EURUSD", 1.3000, 1.2050, 0, 100, 0, 4, {}, {}}});  // above the pane; its stop inside
  Paint p(AxisBars(), {0, 0, 300, 121});
  p.DrawMain();
  // The price pane draws no trade: the trade layer does, over it.
  EXPECT_TRUE(p.canvas.SegmentsWith(DashedPen(kVolumes)).empty());
  p.canvas.Clear();
  PaintTradeLayer(p.record, p.colours, p.canvas);
  const PaneScale s(p.main.Rect(), p.main.Bottom(), p.main.Top());
  const auto lines = p.canvas.SegmentsWith(DashedPen(kVolumes));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].y0, s.Y(1.2030));
  EXPECT_EQ(lines[0].x0, 1);
  EXPECT_EQ(lines[0].x1, 299);
  EXPECT_EQ(lines[1].y0, s.Y(1.2060));
  // A position's label: ticket, type, lots and profit, then its × a text height wide, ending 5
  // pixels inside the pane's right; its bottom on the line, opaque, clipped.
  const auto* buy = p.canvas.FindText("#11 buy 1.00 +12.50");
  ASSERT_TRUE(buy);
  const int32_t width = int32_t(std::string("#11 buy 1.00 +12.50").size()) * RecordingCanvas::kCharWidth;
  EXPECT_EQ(buy->x, 300 - 5 - width - RecordingCanvas::kTextHeight - 2);
  EXPECT_EQ(buy->y, s.Y(1.2030) - RecordingCanvas::kTextHeight);
  EXPECT_TRUE(buy->opaque);
  ASSERT_TRUE(buy->clip);
  EXPECT_TRUE(p.canvas.FindText("#12 sell stop 0.50"));
  EXPECT_FALSE(p.canvas.FindText("#13 sell 1.00 +0.00"));
  // Above the pane: no line, its label at the top edge with an arrow up.
  const auto* above = p.canvas.FindText("#14 buy limit 1.00 \u2191");
  ASSERT_TRUE(above);
  EXPECT_EQ(above->y, 1);
  // Stop loss and take profit in the foreground colour, labelled at the right; the buy limit's
  // stop is inside the pane though its price is not.
  const auto levels = p.canvas.SegmentsWith(DashedPen(kFore));
  ASSERT_EQ(levels.size(), 3u);
  std::set<int32_t> levelY = {levels[0].y0, levels[1].y0, levels[2].y0};
  EXPECT_EQ(levelY, (std::set<int32_t>{s.Y(1.2010), s.Y(1.2080), s.Y(1.2050)}));
  EXPECT_TRUE(p.canvas.FindText("#11 S/L 1.2010 +0.00"));  // nothing values it without prices
  EXPECT_TRUE(p.canvas.FindText("#11 T/P 1.2080 +0.00"));
}

// Labels of lines closer than a text height stack instead of covering one another.
TEST_F(TradeLinesTest, LabelsNeverCoverEachOther) {
  using core::TradeType;
  Show({{21, TradeType::Buy, "EURUSD", 1.2030, 0, 0, 100, 0, 4, {}, {}},
        {22, TradeType::Buy, "EURUSD", 1.2031, 0, 0, 100, 0, 4, {}, {}}});
  Paint p(AxisBars(), {0, 0, 300, 121});
  p.DrawMain();
  PaintTradeLayer(p.record, p.colours, p.canvas);
  const auto* a = p.canvas.FindText("#21 buy 1.00 +0.00");
  const auto* b = p.canvas.FindText("#22 buy 1.00 +0.00");
  ASSERT_TRUE(a && b);
  EXPECT_GE(std::abs(a->y - b->y), RecordingCanvas::kTextHeight);
}

TEST_F(TradeLinesTest, NothingWhenNotShownOnTheChart) {
  Show({{11, core::TradeType::Buy, "EURUSD", 1.2030, 1.2010, 1.2080, 100, 0, 4, {}, {}}}, false);
  Paint p(AxisBars(), {0, 0, 300, 121});
  p.DrawMain();
  PaintTradeLayer(p.record, p.colours, p.canvas);
  EXPECT_TRUE(p.canvas.SegmentsWith(DashedPen(kVolumes)).empty());
  EXPECT_FALSE(p.canvas.FindText("#11 buy 1.00 +0.00"));
}

TEST(PricePane, DaySeparatorsBelowDailyOnly) {
  Bars bars;
  for (int i = 0; i < 30; ++i) bars.push_back(MakeBar(86400 * 3 + 3600 * (i + 12), 1.2, 1.21, 1.19, 1.2));
  Paint p(bars, {0, 0, 401, 201});
  p.record.showDays = 1;
  p.DrawMain();
  // Bars 12, 36 (hour 0 of the next days) start new days; the first visible bar only sets the day.
  const auto seps = p.canvas.SegmentsWith(DashedPen(kFore));
  ASSERT_EQ(seps.size(), 1u);
  EXPECT_EQ(seps[0].x0, 1 + 12 * 4);
  EXPECT_EQ(seps[0].y0, 2);
  EXPECT_EQ(seps[0].y1, 199);

  p.canvas.Clear();
  p.record.period = 1440;
  p.DrawMain();
  EXPECT_TRUE(p.canvas.SegmentsWith(DashedPen(kFore)).empty());

  p.canvas.Clear();
  p.record.period = 60;
  p.record.showDays = 0;
  p.DrawMain();
  EXPECT_TRUE(p.canvas.SegmentsWith(DashedPen(kFore)).empty());
}

TEST(PricePane, VolumesTallestIsAnEighthOfThePane) {
  Bars bars = AxisBars();
  bars[3].volume = 400;
  bars[4].volume = 100;
  Paint p(bars, {0, 0, 300, 161});
  p.record.volumes = 1;
  p.DrawMain();
  EXPECT_EQ(p.main.MaxVolume(), 400);
  // The bottom eighth (20 pixels) is the volumes' strip: prices stand above it, and the tallest
  // volume leaves the strip's top two rows free.
  EXPECT_EQ(p.record.pricePane, (PaneRect{0, 0, 300, 161 - 20}));
  const auto vols = p.canvas.SegmentsWith(SolidPen(kVolumes));
  ASSERT_EQ(vols.size(), bars.size());
  EXPECT_EQ(vols[3].x0, 1 + 3 * 4);
  EXPECT_EQ(vols[3].y0, 160);
  EXPECT_EQ(vols[3].y1, 161 - 18 - 1);
  EXPECT_EQ(vols[4].y1, 161 - 4 - 1);  // 100 / 400 of 18
  const PaneScale prices(p.record.pricePane, p.main.Bottom(), p.main.Top());
  for (const auto& bar : p.canvas.SegmentsWith(SolidPen(kBarColour))) {
    EXPECT_LT(std::max(bar.y0, bar.y1), 161 - 20);
    EXPECT_GE(std::min(bar.y0, bar.y1), prices.Y(1.2100));
  }
}

TEST(PricePane, FrameSymbolAndNothingMoreWithoutBars) {
  Paint p(AxisBars(), {10, 5, 300, 121});
  p.DrawMain();
  const auto* name = p.canvas.FindText("EURUSD");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->x, 14);
  EXPECT_EQ(name->y, 7);
  EXPECT_TRUE(name->opaque);
  EXPECT_EQ(name->background, kBack);
  EXPECT_EQ(name->colour, kFore);
  ASSERT_TRUE(name->clip);
  EXPECT_EQ(*name->clip, (PaneRect{11, 6, 300, 121}));
  const auto frame = p.canvas.SegmentsWith(SolidPen(kFore));
  ASSERT_GE(frame.size(), 4u);
  EXPECT_EQ(frame[0].x0, 10);
  EXPECT_EQ(frame[0].y0, 5);
  EXPECT_EQ(frame[2].x1, 10);
  EXPECT_EQ(frame[2].y1, 121);
  EXPECT_EQ(frame[3].x1, 10);
  EXPECT_EQ(frame[3].y1, 5);
  // Vertical grid every 32 pixels from left + 33.
  const auto grid = p.canvas.SegmentsWith(DashedPen(kGrid));
  ASSERT_FALSE(grid.empty());
  EXPECT_EQ(grid[0].x0, 43);
  EXPECT_EQ(grid[1].x0, 75);

  Bars none;
  Paint empty(none, {10, 5, 300, 121});
  empty.DrawMain();
  // The outline and the grid only.
  EXPECT_EQ(empty.canvas.SegmentsWith(SolidPen(kFore)).size(), 4u);
  const auto verticalGrid = std::count_if(grid.begin(), grid.end(), [](const auto& g) { return g.Vertical(); });
  EXPECT_EQ(empty.canvas.segments.size(), 4 + size_t(verticalGrid));
  EXPECT_TRUE(empty.canvas.texts.empty());
}

TEST(PricePane, CursorRowsOfTheBarUnderTheCursor) {
  Paint p(AxisBars(), {0, 0, 300, 121});
  p.bars[2] = MakeBar(7200, 1.2051, 1.2099, 1.2001, 1.2061);
  p.DrawMain();
  p.canvas.Clear();
  p.Cursor(p.main, 1 + 2 * 4 + 1, 60);
  const auto* open = p.canvas.FindText("1.2051 ");
  ASSERT_TRUE(open);
  const int32_t column = 4 + 4 * RecordingCanvas::kCharWidth;  // x0 + width of " O: "
  EXPECT_EQ(open->x, column);
  EXPECT_EQ(open->y, 2 + RecordingCanvas::kTextHeight);
  ASSERT_TRUE(p.canvas.FindText(" L:   "));
  EXPECT_EQ(p.canvas.FindText(" L:   ")->x, 4);
  EXPECT_EQ(p.canvas.FindText("1.2001 ")->y, 2 + 3 * RecordingCanvas::kTextHeight);
  EXPECT_EQ(p.canvas.FindText("1.2061 ")->y, 2 + 4 * RecordingCanvas::kTextHeight);
  EXPECT_EQ(p.canvas.FindText("EURUSD")->y, 2);
  // Right of the newest bar there is nothing to show.
  p.canvas.Clear();
  p.Cursor(p.main, 1 + 20 * 4, 60);
  EXPECT_FALSE(p.canvas.FindText(" O:  "));
}

}  // namespace
}  // namespace fw::inds::test
