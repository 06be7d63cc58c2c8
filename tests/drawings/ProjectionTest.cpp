// The projection keeps anchors on their bars: placed on one period and zoom, projected on
// another, and back.
#include <gtest/gtest.h>

#include "Series.h"
#include "drawings/Placement.h"
#include "drawings/Projection.h"
#include "inds/PaneDraw.h"

namespace fw::drawings {
namespace {

using test::HourTime;
using test::MakeSeries;
using test::MakeView;

const std::vector<core::Bar> kH1 = MakeSeries(60);
const std::vector<core::Bar> kM15 = MakeSeries(15);

// The column the price pane draws bar b at.
double Column(const ChartView& v, int32_t b) { return v.pane.left + 1 + double(b - v.firstVisible) * v.zoom; }

TEST(Projection, AnchorsStayOnTheirBarsAcrossPeriodsAndZoom) {
  struct Case {
    const char* what;
    int32_t hour;  // the H1 bar clicked
    int32_t zoomH1, firstH1;
    int32_t zoomM15, firstM15;
  };
  const Case cases[] = {
      {"first bar, same zoom", 0, 4, 0, 4, 0},
      {"before the gap, zoom in", 39, 2, 10, 16, 150},
      {"after the gap, zoom out", 40, 16, 35, 1, 0},
      {"late bar, scrolled far", 70, 8, 60, 4, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChartView h1 = MakeView(kH1, 60, c.zoomH1, c.firstH1);
    const ChartView m15 = MakeView(kM15, 15, c.zoomM15, c.firstM15);
    const BarProjection p1(h1), p15(m15);
    // A click nearer to the bar's column than to its neighbours' takes the bar's time.
    const double x = Column(h1, c.hour) + (c.zoomH1 - 1) / 2.0;
    const Anchor a = AnchorAt(p1, x, 200, MagnetMode::Off, false);
    EXPECT_EQ(a.time, HourTime(c.hour));
    EXPECT_EQ(p1.X(a.time), Column(h1, c.hour));
    // On M15 it is the first quarter of the same hour.
    EXPECT_EQ(p15.X(a.time), Column(m15, 4 * c.hour));
    ASSERT_TRUE(p15.BarAt(p15.X(a.time)));
    EXPECT_EQ(p15.BarAt(p15.X(a.time))->time, a.time);
    // Back on H1 at another zoom and scroll: the same bar.
    const ChartView again = MakeView(kH1, 60, c.zoomM15, c.firstH1 / 2);
    EXPECT_EQ(BarProjection(again).X(a.time), Column(again, c.hour));
    // The price comes back to the row it was placed at, on either period.
    EXPECT_EQ(p1.Y(a.price), 200);
    EXPECT_EQ(p15.Y(a.price), 200);
  }
}

TEST(Projection, TimesBetweenAndBeyondBars) {
  const ChartView h1 = MakeView(kH1, 60, 8, 0);
  const BarProjection p(h1);
  struct Case {
    const char* what;
    int64_t time;
    double x;
  };
  const Case cases[] = {
      {"half past an hour", HourTime(3) + 1800, Column(h1, 3) + 4},
      {"a quarter into the gap", HourTime(39) + (HourTime(40) - HourTime(39)) / 4, Column(h1, 39) + 2},
      {"five hours before the first bar", HourTime(0) - 5 * 3600, Column(h1, -5)},
      {"ten hours after the last bar", HourTime(79) + 10 * 3600, Column(h1, 89)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(p.X(c.time), c.x);
    EXPECT_EQ(p.Time(c.x), c.time);
  }
  // An M15 anchor inside an hour lies inside that hour's slot on H1, and is of that bar.
  const int64_t quarter = HourTime(12) + 900;
  EXPECT_EQ(p.BarTime(p.X(quarter)), HourTime(12));
  EXPECT_EQ(p.BarTime(Column(h1, -3)), HourTime(0) - 3 * 3600);
}

TEST(Projection, PricesFollowThePricePane) {
  const ChartView v = MakeView(kH1, 60, 4, 0);
  const BarProjection p(v);
  const inds::PaneScale scale(v.pane, v.priceBottom, v.priceTop);
  for (const core::Bar& b : kH1) {
    // A line at a bar's high lies on the candle's top pixel.
    EXPECT_EQ(p.Y(b.high), scale.Y(b.high));
    EXPECT_EQ(p.Y(b.low), scale.Y(b.low));
  }
  for (int32_t y = 0; y <= 256; y += 7) EXPECT_EQ(p.Y(p.Price(y)), y) << y;
  // Far outside the range, still finite and far off the pane.
  EXPECT_GT(p.Y(-1e300), 1e9);
  EXPECT_LT(p.Y(1e300), -1e9);
}

TEST(Projection, NothingToPlaceWithoutBarsOrRange) {
  ChartView v = MakeView(kH1, 60, 4, 0);
  v.count = 0;
  EXPECT_FALSE(BarProjection(v).Valid());
  v = MakeView(kH1, 60, 4, 0);
  v.priceTop = v.priceBottom;
  EXPECT_FALSE(BarProjection(v).Valid());
  EXPECT_TRUE(BarProjection(MakeView(kH1, 60, 4, 0)).Valid());
}

TEST(Projection, ViewOfAChartRecord) {
  inds::ChartRecord r;
  r.bars = kH1.data();
  r.barCount = int32_t(kH1.size());
  r.period = 60;
  r.zoom = 8;
  r.firstVisible = 12;
  r.pricePane = {5, 6, 700, 300};
  r.priceBottom = 1.05;
  r.priceTop = 1.25;
  const ChartView v = ViewOf(r);
  EXPECT_EQ(v.bars, kH1.data());
  EXPECT_EQ(v.count, 80);
  EXPECT_EQ(v.zoom, 8);
  EXPECT_EQ(v.firstVisible, 12);
  EXPECT_EQ(v.pane, r.pricePane);
  EXPECT_EQ(BarProjection(v).X(HourTime(12)), 6);
}

}  // namespace
}  // namespace fw::drawings
