// The projection of a real chart model over a real HistoryCenter: drawings land on the pixels the
// price pane drew its bars at, on H1 and again after the chart turned to M15 and zoomed.
#include <gtest/gtest.h>

#include <map>

#include "core/InstallFolder.h"
#include "drawings/DrawingPainter.h"
#include "history/HistoryCenter.h"
#include "inds/ChartModel.h"
#include "inds/IndicatorFactory.h"
#include "inds/RecordingCanvas.h"
#include "market/SecuritiesDatabase.h"
#include "support/SymbolFixtures.h"
#include "support/TempDir.h"

namespace fw::drawings {
namespace {

using inds::test::RecordingCanvas;

constexpr int32_t kMonday = 1704067200;  // 2024-01-01 00:00 UTC

class ChartModelProjection : public ::testing::Test {
 protected:
  ChartModelProjection() : db_(core::ProfilesFolder()), center_(db_, core::BasesFolder()), model_(center_, db_) {
    db_.ReplaceSymbols({fw::test::MakeSymbol("EURUSD", 1, 4)});
    if (inds::IndicatorFactory::Instance().Count() == 0) inds::IndicatorFactory::Instance().Fill();
  }

  // Ticks every 15 minutes for two days; prices wander so the bars have bodies.
  void Feed() {
    for (int i = 0; i < 192; ++i) {
      const double p = 1.2 + 0.0004 * (i % 37) - 0.0003 * (i % 11);
      center_.AddTick({kMonday + i * 900, "EURUSD", p, p + 0.0002});
    }
  }

  // The wick of each bar the price pane drew, by column: its top row.
  static std::map<int32_t, int32_t> WickTops(const RecordingCanvas& canvas, uint32_t barColour) {
    std::map<int32_t, int32_t> tops;
    for (const auto& s : canvas.segments)
      if (s.pen.colour == barColour && s.Vertical() && s.y1 > s.y0) tops.emplace(s.x0, s.y0);
    return tops;
  }

  // Paints the chart, then a horizontal line at the high of every visible bar through the
  // model's record, and checks each line lies on its bar's wick top at the bar's column.
  void ExpectDrawingsOnTheBars(const char* what) {
    SCOPED_TRACE(what);
    RecordingCanvas chart;
    model_.PaintChart(chart);
    const uint32_t barColour = model_.Colors().values[inds::ChartColors::kBars];
    const std::map<int32_t, int32_t> wicks = WickTops(chart, barColour);
    ASSERT_GT(wicks.size(), 10u);
    int checked = 0;
    model_.WithChartRecord([&](const inds::ChartRecord& r) {
      const BarProjection p(ViewOf(r));
      ASSERT_TRUE(p.Valid());
      for (int32_t b = r.firstVisible; b < r.barCount; ++b) {
        const core::Bar& bar = r.bars[b];
        const auto wick = wicks.find(int32_t(p.X(bar.time)));
        if (wick == wicks.end()) continue;  // beyond the pane's right edge
        EXPECT_EQ(p.Y(bar.high), wick->second) << b;
        RecordingCanvas layer;
        Drawing line = MakeDrawing(DrawingKind::VerticalLine, {Anchor{bar.time, bar.high}});
        Drawing high = MakeDrawing(DrawingKind::HorizontalLine, {Anchor{bar.time, bar.high}});
        PaintDrawings(layer, p, {line, high}, {});
        ASSERT_EQ(layer.segments.size(), 2u);
        EXPECT_EQ(layer.segments[0].x0, wick->first);
        EXPECT_EQ(layer.segments[1].y0, wick->second);
        ++checked;
      }
    });
    EXPECT_EQ(checked, int(wicks.size()));
  }

  fw::test::TempInstall install_;
  market::SecuritiesDatabase db_;
  history::HistoryCenter center_;
  inds::ChartModel model_;
};

TEST_F(ChartModelProjection, DrawingsSitOnTheBarsAcrossPeriodAndZoom) {
  model_.InitModel("EURUSD", 60);
  ASSERT_TRUE(center_.OpenSeries("EURUSD", 15));  // so the ticks build both periods
  Feed();
  model_.Recalculate();
  model_.Layout({0, 0, 400, 300}, true);
  model_.ScrollTo(0);
  ExpectDrawingsOnTheBars("H1 at zoom 4");
  // An anchor at an H1 bar is on the first M15 bar of that hour.
  Anchor anchor;
  model_.WithChartRecord([&](const inds::ChartRecord& r) { anchor = {r.bars[10].time, r.bars[10].high}; });
  ASSERT_TRUE(model_.SetPeriod(15));
  model_.Recalculate();
  model_.Layout({0, 0, 400, 300}, true);
  model_.ScrollTo(30);
  ExpectDrawingsOnTheBars("M15 at zoom 4");
  model_.WithChartRecord([&](const inds::ChartRecord& r) {
    const BarProjection p(ViewOf(r));
    ASSERT_TRUE(p.BarAt(p.X(anchor.time)));
    EXPECT_EQ(p.BarAt(p.X(anchor.time))->time, anchor.time);
    EXPECT_EQ(p.X(anchor.time), r.pricePane.left + 1 + (40 - r.firstVisible) * r.zoom);
  });
  ASSERT_TRUE(model_.ZoomAround(16, 100));
  ExpectDrawingsOnTheBars("M15 at zoom 16");
}

}  // namespace
}  // namespace fw::drawings
