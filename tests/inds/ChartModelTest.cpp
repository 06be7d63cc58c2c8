// The chart model over a real HistoryCenter in a temporary install: scrolling, pane layout and
// separator drags, the pane list, the bar copy with its columns, the time axis, and chart.chr
// (byte offsets, round trip, unknown kinds, hostile files).
#include <functional>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Fixture.h"
#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Le.h"
#include "core/TimeStamp.h"
#include "history/HistoryCenter.h"
#include "inds/Alligator.h"
#include "inds/ChartInput.h"
#include "inds/ChartModel.h"
#include "inds/ChartTrades.h"
#include "inds/ChartProfile.h"
#include "inds/MovingAverage.h"
#include "inds/PaneDraw.h"
#include "inds/ParabolicSar.h"
#include "support/SymbolFixtures.h"
#include "support/TempDir.h"

namespace fw::inds::test {
namespace {

constexpr int32_t kMonday = 1704067200;  // 2024-01-01 00:00 UTC

// Every call that leaves a mark, so tests can pick the lines and texts they pin.
class CallLogCanvas : public Canvas {
 public:
  struct Line {
    int32_t x0, y0, x1, y1;
    uint32_t colour;
  };
  struct Written {
    int32_t x, y;
    std::string text;
    bool opaque;
    uint32_t colour, background;
    int32_t fontSize;
  };
  std::vector<Line> lines;
  std::vector<Written> texts;
  std::vector<std::pair<PaneRect, uint32_t>> fills;

  void SelectPen(PenStyle, int32_t, uint32_t colour) override { pen_ = colour; }
  void SelectBrush(uint32_t) override {}
  void SelectFont(const std::string&, int32_t size) override { font_ = size; }
  void SetTextColour(uint32_t c) override { text_ = c; }
  void SetBackgroundColour(uint32_t c) override { back_ = c; }
  void SetOpaqueText(bool opaque) override { opaque_ = opaque; }
  void MoveTo(int32_t x, int32_t y) override { x_ = x, y_ = y; }
  void LineTo(int32_t x, int32_t y) override {
    lines.push_back({x_, y_, x, y, pen_});
    x_ = x, y_ = y;
  }
  void Rectangle(const PaneRect&) override {}
  void Ellipse(const PaneRect&) override {}
  void FillRect(const PaneRect& r, uint32_t colour) override { fills.emplace_back(r, colour); }
  void Text(int32_t x, int32_t y, const std::string& text) override {
    texts.push_back({x, y, text, opaque_, text_, back_, font_});
  }
  // 6 pixels a character, 12 high: enough to check centring.
  TextSize MeasureText(const std::string& text) override { return {int32_t(text.size()) * 6, 12}; }
  void SetClip(const PaneRect&) override {}
  void ClearClip() override {}

  std::vector<Written> TextsAt(int32_t y) const {
    std::vector<Written> out;
    for (const auto& t : texts)
      if (t.y == y) out.push_back(t);
    return out;
  }

 private:
  uint32_t pen_ = 0, text_ = 0, back_ = 0;
  int32_t font_ = 0;
  bool opaque_ = false;
  int32_t x_ = 0, y_ = 0;
};

class ChartModelTest : public ::testing::Test {
 protected:
  ChartModelTest() : db_(core::ProfilesFolder()), center_(db_, core::BasesFolder()), model_(center_, db_) {
    db_.ReplaceSymbols({fw::test::MakeSymbol("EURUSD", 1, 4), fw::test::MakeSymbol("GBPUSD", 2, 4),
                        fw::test::MakeSymbol("USDJPY", 3, 2)});
    if (IndicatorFactory::Instance().Count() == 0) IndicatorFactory::Instance().Fill();
  }

  // One tick an hour from Monday: each opens a new bar in H1 (and in every open series).
  void Feed(const std::string& symbol, int count, int32_t from = kMonday) {
    for (int i = 0; i < count; ++i) {
      const double p = 1.2 + 0.0001 * (i % 50);
      center_.AddTick({from + i * 3600, symbol, p, p + 0.0002});
    }
  }

  // Client rectangle whose price area holds `slots` bars at zoom 4 and is `height` pixels high.
  static PaneRect Client(int32_t slots, int32_t height) { return {0, 0, 1 + 4 * slots + 2 + 40, height + 17}; }

  std::vector<uint8_t> ProfileBytes() {
    return core::ReadFileBytes(ChartProfilePath(), 1 << 20).value_or(std::vector<uint8_t>{});
  }

  static void WriteProfile(const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(ChartProfilePath().parent_path());
    std::ofstream(ChartProfilePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // A well-formed head (EURUSD H1 defaults) followed by `text`.
  static std::vector<uint8_t> HeadWith(const std::string& text, int32_t period = 60) {
    ChartRecord r;
    std::strcpy(r.symbol, "EURUSD");
    ChartColors colors;
    return ChartProfileBytes(period, colors, r, text);
  }

  std::vector<std::string> PaneNames() {
    std::vector<std::string> names;
    names.reserve(size_t(model_.PaneCount()));
    for (int i = 0; i < model_.PaneCount(); ++i) names.emplace_back(model_.PaneAt(i)->ShortName());
    return names;
  }

  fw::test::TempInstall install_;
  market::SecuritiesDatabase db_;
  history::HistoryCenter center_;
  ChartModel model_;
};

// ------------------------------------------------------------------ scrolling

// 1000 bars in 200 slots: the newest position leaves 40 empty slots with Chart Shift (840..999),
// none without (800..999); fewer bars than slots start at 0.
TEST_F(ChartModelTest, ScrollToNewestWithAndWithoutChartShift) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 1000);
  model_.Recalculate();
  model_.Layout(Client(200, 300), true);
  ASSERT_EQ(model_.Record().visibleCapacity, 200);
  ASSERT_EQ(model_.Record().barCount, 1000);

  struct Case {
    bool shift;
    int32_t position, first;
  } cases[] = {{false, ChartModel::kNewest, 800},
               {true, ChartModel::kNewest, 840},
               {true, ChartModel::kNewestAlways, 840},
               {false, 300, 300},
               {true, 839, 839},
               {false, -5, 0}};
  for (const auto& c : cases) {
    if (bool(model_.Record().chartShift) != c.shift) model_.ToggleFlag(ChartModel::Flag::ChartShift);
    EXPECT_EQ(model_.ScrollTo(c.position), c.first) << c.shift << " " << c.position;
    EXPECT_EQ(model_.Record().firstVisible, c.first);
  }

  ChartModel few(center_, db_);
  few.InitModel("GBPUSD", 60);
  Feed("GBPUSD", 50);
  few.Recalculate();
  few.Layout(Client(200, 300), true);
  few.ToggleFlag(ChartModel::Flag::ChartShift);
  EXPECT_EQ(few.ScrollTo(ChartModel::kNewest), 0);
}

// Paint puts a first visible bar beyond the bars back to the newest full window.
TEST_F(ChartModelTest, PaintClampsTheFirstVisibleBar) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 300);
  model_.Layout(Client(200, 300), true);
  CallLogCanvas canvas;
  model_.Paint(canvas);  // first visible starts at 1000000
  EXPECT_EQ(model_.Record().firstVisible, 100);
}

// ------------------------------------------------------------------ layout and drags

// Price area 200 pixels high: the price pane keeps H, 70 %, 60 % or 50 % less 2 for 1, 2, 3 or
// 4+ panes; the separate panes share the rest equally, 2 pixels between panes.
TEST_F(ChartModelTest, PaneHeightsForOneToFourSeparatePanes) {
  struct Case {
    int separate;
    int32_t price, each;
  } cases[] = {{0, 200, 0}, {1, 136, 62}, {2, 114, 41}, {3, 92, 34}, {4, 92, 25}};
  const char* kinds[] = {"RSI", "MACD", "CCI", "Momentum"};
  for (const auto& c : cases) {
    model_.InitModel("EURUSD", 60);
    for (int i = 0; i < c.separate; ++i) ASSERT_TRUE(model_.AddPane(MakeIndicatorKind(kinds[i])));
    model_.AddPane(MakeIndicatorKind("Moving Average"));  // overlays take no height
    model_.Layout(Client(200, 200), true);
    const PaneRect area = model_.PriceArea();
    ASSERT_EQ(area.bottom - area.top, 200);
    const PaneRect price = model_.PaneAt(0)->Rect();
    EXPECT_EQ(price.top, area.top) << c.separate;
    EXPECT_EQ(price.bottom - price.top, c.price) << c.separate;
    int32_t y = price.bottom + 2;
    for (int i = 0; i < c.separate; ++i) {
      const PaneRect r = model_.PaneAt(1 + i)->Rect();
      EXPECT_EQ(r.top, y) << c.separate << " pane " << i;
      EXPECT_EQ(r.bottom - r.top, c.each) << c.separate << " pane " << i;
      EXPECT_EQ(r.left, area.left);
      EXPECT_EQ(r.right, area.right);
      y = r.bottom + 2;
    }
    EXPECT_EQ(model_.PaneAt(c.separate + 1)->Rect(), PaneRect{}) << "overlay";
  }
}

// Dragging the separator above a pane 10 pixels up makes that pane 10 pixels taller; dragging it
// far down leaves it 4 pixels. A press inside a pane starts no drag.
TEST_F(ChartModelTest, SeparatorDragResizesThePaneBelowNeverUnderFour) {
  model_.InitModel("EURUSD", 60);
  model_.AddPane(MakeIndicatorKind("RSI"));
  model_.Layout(Client(200, 200), true);
  Indicator* rsi = model_.PaneAt(1);
  const PaneRect before = rsi->Rect();
  ASSERT_EQ(before.bottom - before.top, 62);

  EXPECT_FALSE(model_.HitSeparator(50, before.top + 10));
  EXPECT_FALSE(model_.HitSeparator(50, 40));
  EXPECT_FALSE(model_.Dragging());

  ASSERT_TRUE(model_.HitSeparator(50, before.top - 1));
  EXPECT_TRUE(model_.Dragging());
  model_.MoveSeparatorDrag(50, before.top - 11);
  CallLogCanvas canvas;
  model_.Paint(canvas);  // the drag line runs across the client at the current y
  ASSERT_FALSE(canvas.lines.empty());
  const auto& line = canvas.lines.back();
  EXPECT_EQ(line.y0, before.top - 11);
  EXPECT_EQ(line.y1, before.top - 11);
  EXPECT_EQ(line.x0, 0);
  EXPECT_EQ(line.x1, model_.ClientRect().right);
  EXPECT_EQ(line.colour, model_.Colors().values[ChartColors::kForeground]);

  model_.EndSeparatorDrag();
  EXPECT_FALSE(model_.Dragging());
  EXPECT_EQ(rsi->Rect().bottom - rsi->Rect().top, 72);
  EXPECT_EQ(rsi->Rect().bottom, before.bottom);
  EXPECT_EQ(model_.PaneAt(0)->Rect().bottom, rsi->Rect().top - 2);

  ASSERT_TRUE(model_.HitSeparator(50, rsi->Rect().top - 1));
  model_.MoveSeparatorDrag(50, rsi->Rect().top + 150);
  model_.EndSeparatorDrag();
  EXPECT_EQ(rsi->Rect().bottom - rsi->Rect().top, 4);
}

// The cursor snaps to the left edge of its slot plus one and stays inside the slots: the time
// tag is centred on the snapped x.
TEST_F(ChartModelTest, CursorSnapsToItsSlot) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 300);
  model_.Layout(Client(200, 200), true);
  model_.ScrollTo(0);
  const int32_t left = model_.PriceArea().left;
  struct Case {
    int32_t x, snapped;
  } cases[] = {{left + 100, left + 101},
               {left + 103, left + 101},
               {left + 104, left + 105},
               {left + 4 * 199 + 3, left + 4 * 199 + 1},
               {left + 4 * 300, left + 4 * 199 + 1}};
  for (const auto& c : cases) {
    model_.SetCursor(c.x, 30);
    CallLogCanvas canvas;
    model_.Paint(canvas);
    const auto tags = canvas.TextsAt(model_.PriceArea().bottom + 4);
    ASSERT_FALSE(tags.empty());
    ASSERT_TRUE(tags.back().opaque) << c.x;
    EXPECT_EQ(tags.back().x + int32_t(tags.back().text.size()) * 3, c.snapped) << c.x;
  }
}

// A zoom around pixel column x keeps the bar under it there; near the ends of the history the
// first visible bar stops at 0 or at the newest position instead.
TEST_F(ChartModelTest, ZoomAroundKeepsTheBarUnderThePointer) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 2000);
  model_.Recalculate();
  model_.Layout(Client(200, 300), true);
  const int32_t left = model_.PriceArea().left;
  auto barAt = [&](int32_t x) {
    const ChartRecord r = model_.Record();
    return r.firstVisible + (x - left) / r.zoom;
  };
  struct Case {
    int32_t first, x, zoom, expectFirst;  // expectFirst < 0: the bar under x stays
  } cases[] = {{1000, left + 400, 8, -1},  {1000, left + 400, 16, -1}, {1000, left + 13, 1, -1},
               {1000, left + 799, 2, -1},  {10, left + 400, 1, 0},     {1800, left + 700, 1, 1200},
               {1000, left - 20, 8, 1000}, {1000, left + 3000, 2, -1}};
  for (const auto& c : cases) {
    ASSERT_TRUE(model_.SetZoom(4) || model_.Record().zoom == 4);
    model_.Layout(Client(200, 300), true);
    model_.ScrollTo(c.first);
    const int32_t slotBefore = std::clamp((c.x - left) / 4, 0, 199);
    const int32_t bar = c.first + slotBefore;
    ASSERT_TRUE(model_.ZoomAround(c.zoom, c.x)) << c.x;
    EXPECT_EQ(model_.Record().zoom, c.zoom);
    EXPECT_EQ(model_.Record().visibleCapacity, 800 / c.zoom);
    const int32_t slotAfter = std::clamp((c.x - left) / c.zoom, 0, 800 / c.zoom - 1);
    if (c.expectFirst < 0) {
      EXPECT_EQ(model_.Record().firstVisible + slotAfter, bar) << c.x << " " << c.zoom;
    } else {
      EXPECT_EQ(model_.Record().firstVisible, c.expectFirst) << c.x << " " << c.zoom;
    }
    if (c.expectFirst < 0 && c.x >= left && c.x < left + 800) {
      EXPECT_EQ(barAt(c.x), bar);
    }
  }
  EXPECT_FALSE(model_.ZoomAround(model_.Record().zoom, left));
  EXPECT_FALSE(model_.ZoomAround(3, left));
}

TEST_F(ChartModelTest, NewestVisibleWhileItsSlotIsInView) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 1000);
  model_.Recalculate();
  model_.Layout(Client(200, 300), true);
  struct Case {
    int32_t first;
    bool visible;
  } cases[] = {{800, true}, {799, false}, {0, false}, {ChartModel::kNewest, true}};
  for (const auto& c : cases) {
    model_.ScrollTo(c.first);
    EXPECT_EQ(model_.NewestVisible(), c.visible) << c.first;
  }
  model_.ToggleFlag(ChartModel::Flag::ChartShift);
  model_.ScrollTo(ChartModel::kNewest);
  EXPECT_TRUE(model_.NewestVisible());
}

// The cursor snaps to the bar of its slot (bar k of the view stands at left + 1 + k·zoom), and the
// data window and the crosshair's line name that bar at every zoom.
TEST_F(ChartModelTest, TheCursorBarIsTheBarItsLineStandsOn) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 300);
  model_.Recalculate();
  struct Case {
    int32_t zoom;
    int32_t dx;  // from the pane's left edge
    int32_t slot;
  } cases[] = {{1, 1, 0}, {1, 2, 1}, {1, 51, 50}, {2, 1, 0},     {2, 2, 1},  {2, 3, 1},
               {4, 0, 0}, {4, 3, 0}, {4, 4, 1},   {4, 402, 100}, {8, 13, 1}, {16, 17, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", " << c.dx << " px in");
    model_.SetZoom(c.zoom);
    model_.Layout(Client(200, 300), true);
    model_.ScrollTo(0);
    const ChartRecord r = model_.Record();
    const int32_t left = model_.PriceArea().left;
    model_.SetCursor(left + c.dx, 50);
    EXPECT_EQ(model_.CursorBar(), r.firstVisible + c.slot);
    const std::vector<DataRow> rows = model_.DataWindow();
    history::SeriesSnapshot series;
    ASSERT_TRUE(center_.CopySeries("EURUSD", 60, series));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].value, core::StampText(series.bars[size_t(r.firstVisible + c.slot)].time));
    CallLogCanvas overlay;
    model_.PaintOverlay(overlay);
    const uint32_t fore = model_.Colors().values[ChartColors::kForeground];
    const int32_t barX = left + 1 + c.slot * c.zoom;
    EXPECT_TRUE(std::any_of(overlay.lines.begin(), overlay.lines.end(),
                            [&](const auto& l) { return l.colour == fore && l.x0 == barX && l.x1 == barX; }));
  }
}

// The chart and the crosshair layer are separate passes: the layer draws the crosshair, the
// cursor values and (in crosshair mode) the data window, and never a bar; without a cursor it
// draws nothing. Both together are what Paint draws.
TEST_F(ChartModelTest, CrosshairLayerDrawsNoBars) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 300);
  ASSERT_TRUE(model_.AddPane(IndicatorFactory::Instance().CreateIndicator("RSI")));
  model_.Recalculate();
  model_.Layout(Client(200, 300), true);
  model_.SetChartType(1);
  const uint32_t bars = model_.Colors().values[ChartColors::kBars];
  const uint32_t fore = model_.Colors().values[ChartColors::kForeground];
  auto inColour = [](const CallLogCanvas& c, uint32_t colour) {
    return std::count_if(c.lines.begin(), c.lines.end(), [&](const auto& l) { return l.colour == colour; });
  };

  CallLogCanvas chart;
  model_.PaintChart(chart);
  EXPECT_GT(inColour(chart, bars), 100);

  CallLogCanvas none;
  model_.PaintOverlay(none);
  EXPECT_TRUE(none.lines.empty() && none.texts.empty() && none.fills.empty());

  const int32_t x = model_.PriceArea().left + 4 * 50 + 2;
  model_.SetCursor(x, 40);
  CallLogCanvas layer;
  model_.PaintOverlay(layer);
  EXPECT_EQ(inColour(layer, bars), 0);
  const int32_t snapped = model_.PriceArea().left + 4 * 50 + 1;
  const auto vertical = std::count_if(layer.lines.begin(), layer.lines.end(), [&](const auto& l) {
    return l.colour == fore && l.x0 == snapped && l.x1 == snapped;
  });
  EXPECT_EQ(vertical, 2);  // through the price pane and the RSI pane
  auto hasText = [](const CallLogCanvas& c, const std::string& t) {
    return std::any_of(c.texts.begin(), c.texts.end(), [&](const auto& w) { return w.text == t; });
  };
  EXPECT_FALSE(hasText(layer, "Close"));

  model_.SetCrosshairMode(true);
  CallLogCanvas mode;
  model_.PaintOverlay(mode);
  EXPECT_EQ(inColour(mode, bars), 0);
  const auto rows = model_.DataWindow();
  ASSERT_EQ(rows.size(), 7u);
  const int32_t b = 100 + 50;  // 300 bars in 200 slots: the newest window starts at 100
  EXPECT_EQ(model_.CursorBar(), b);
  history::SeriesSnapshot series;
  ASSERT_TRUE(center_.CopySeries("EURUSD", 60, series));
  const std::vector<DataRow> expected = {{"Time", core::StampText(series.bars[b].time)},
                                         {"Open", Printf("%.4f", series.bars[b].open)},
                                         {"High", Printf("%.4f", series.bars[b].high)},
                                         {"Low", Printf("%.4f", series.bars[b].low)},
                                         {"Close", Printf("%.4f", series.bars[b].close)},
                                         {"Volume", Printf("%d", int(series.bars[b].volume))},
                                         {"RSI(14)", Printf("%.4f", model_.PaneAt(1)->Values(0)[b])}};
  EXPECT_EQ(rows, expected);
  for (const DataRow& row : rows) {
    EXPECT_TRUE(hasText(mode, row.label)) << row.label;
    EXPECT_TRUE(hasText(mode, row.value)) << row.value;
  }

  // The two passes make up Paint.
  CallLogCanvas whole;
  model_.Paint(whole);
  EXPECT_EQ(whole.lines.size(), chart.lines.size() + mode.lines.size());
  EXPECT_EQ(whole.texts.size(), chart.texts.size() + mode.texts.size());
}

// ------------------------------------------------------------------ the pane list

TEST_F(ChartModelTest, EqualPanesAreRefusedAndOverlaysGetLabelRows) {
  model_.InitModel("EURUSD", 60);
  EXPECT_EQ(PaneNames(), std::vector<std::string>{"IndMain"});
  EXPECT_FALSE(model_.AddPane(MakeIndicatorKind("IndMain")));

  ASSERT_TRUE(model_.AddPane(MakeIndicatorKind("Moving Average")));
  EXPECT_FALSE(model_.AddPane(MakeIndicatorKind("Moving Average")));
  EXPECT_TRUE(model_.AddPane(Make("Moving Average", "period=30\n")));
  ASSERT_TRUE(model_.AddPane(MakeIndicatorKind("RSI")));
  ASSERT_TRUE(model_.AddPane(MakeIndicatorKind("Alligator")));
  ASSERT_TRUE(model_.AddPane(MakeIndicatorKind("Parabolic SAR")));
  EXPECT_EQ(PaneNames(), (std::vector<std::string>{"IndMain", "Moving Average", "Moving Average", "RSI", "Alligator",
                                                   "Parabolic SAR"}));
  EXPECT_EQ(model_.PaneAt(1)->Owner(), &model_);

  auto labelRow = [this](int i) {
    Indicator* p = model_.PaneAt(i);
    if (auto* ma = dynamic_cast<MovingAverage*>(p)) return ma->LabelRow();
    if (auto* al = dynamic_cast<Alligator*>(p)) return al->LabelRow();
    if (auto* sar = dynamic_cast<ParabolicSar*>(p)) return sar->LabelRow();
    return -1;
  };
  // The price pane's 5 rows, then 2 per average, the RSI taking none, Alligator 4.
  EXPECT_EQ(labelRow(1), 5);
  EXPECT_EQ(labelRow(2), 7);
  EXPECT_EQ(labelRow(4), 9);
  EXPECT_EQ(labelRow(5), 13);

  ASSERT_TRUE(model_.RemovePane(1));
  EXPECT_EQ(labelRow(1), 5);
  EXPECT_EQ(labelRow(3), 7);
  EXPECT_EQ(labelRow(4), 11);
  EXPECT_FALSE(model_.RemovePane(9));
  EXPECT_EQ(model_.PaneAt(9), nullptr);

  model_.DeletePanes();
  EXPECT_EQ(model_.PaneCount(), 0);
  model_.ResetModel();
  EXPECT_EQ(PaneNames(), std::vector<std::string>{"IndMain"});
}

TEST_F(ChartModelTest, PaneListIsCapped) {
  model_.InitModel("EURUSD", 60);
  int added = 0;
  for (int p = 1; p <= 100; ++p) added += model_.AddPane(Make("Moving Average", "period=" + std::to_string(p) + "\n"));
  EXPECT_EQ(added, ChartModel::kMaxPanes - 1);
  EXPECT_EQ(model_.PaneCount(), ChartModel::kMaxPanes);
}

// ------------------------------------------------------------------ the bar copy and its columns

// After a tick on the last bar, a tick opening a new bar and an emptied series, every pane sees
// exactly the bars of the series: the averages equal those of a fresh calculation.
TEST_F(ChartModelTest, ColumnsFollowTicksNewBarsAndReloads) {
  model_.InitModel("EURUSD", 60);
  ASSERT_TRUE(model_.AddPane(Make("Moving Average", "period=5\n")));
  Feed("EURUSD", 40);
  auto check = [this](const char* step) {
    model_.Recalculate();
    history::SeriesSnapshot snap;
    ASSERT_TRUE(center_.CopySeries("EURUSD", 60, snap));
    auto fresh = Make("Moving Average", "period=5\n");
    fresh->Calculate(RecordOf(snap.bars));
    const Indicator* shown = model_.PaneAt(1);
    ASSERT_EQ(shown->ValidCount(), fresh->ValidCount()) << step;
    for (int32_t i = 0; i < fresh->ValidCount(); ++i)
      ASSERT_DOUBLE_EQ(shown->Values(0)[i], fresh->Values(0)[i]) << step << " bar " << i;
    EXPECT_EQ(model_.Record().barCount, int32_t(snap.bars.size())) << step;
  };
  check("first copy");
  const int32_t last = kMonday + 39 * 3600;
  center_.AddTick({last + 600, "EURUSD", 1.31, 1.3102});
  check("tick on the last bar");
  center_.AddTick({last + 3600 + 5, "EURUSD", 1.05, 1.0502});
  check("tick opening a bar");
  center_.RefreshSeries("EURUSD", 60, 0);
  check("emptied series");
  Feed("EURUSD", 12, kMonday + 100 * 3600);
  check("bars again");
}

TEST_F(ChartModelTest, PollSeriesReportsEachChangeOnce) {
  model_.InitModel("EURUSD", 60);
  EXPECT_TRUE(model_.PollSeries());
  EXPECT_FALSE(model_.PollSeries());
  Feed("EURUSD", 1);
  EXPECT_TRUE(model_.PollSeries());
  EXPECT_FALSE(model_.PollSeries());
  center_.AddTick({kMonday + 60, "GBPUSD", 1.5, 1.5002});  // another symbol's tick
  EXPECT_FALSE(model_.PollSeries());
}

TEST_F(ChartModelTest, SymbolAndPeriodChanges) {
  model_.InitModel("EURUSD", 60);
  EXPECT_FALSE(model_.SetPeriod(60));
  EXPECT_FALSE(model_.SetPeriod(7));
  ASSERT_TRUE(model_.SetPeriod(1));
  EXPECT_EQ(model_.Record().period, 1);
  model_.SetSymbol("USDJPY");
  EXPECT_EQ(model_.Symbol(), "USDJPY");
  EXPECT_EQ(model_.Record().digits, 2);
  EXPECT_EQ(model_.Record().period, 1);
  Feed("USDJPY", 3);
  EXPECT_EQ(model_.SeriesBarCount(), 3);
}

// ------------------------------------------------------------------ painting

// Hourly bars: a tick and a "month.day" label every 32 pixels, 8 bars apart at zoom 4; minute
// bars show "hour:minute"; the cursor tag is centred on the cursor, inverse colours.
TEST_F(ChartModelTest, TimeAxisLabelsTicksAndCursorTag) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 100);  // 2024-01-01 00:00 .. 01-05 03:00
  model_.Layout(Client(80, 200), true);
  model_.ScrollTo(0);
  CallLogCanvas canvas;
  model_.Paint(canvas);
  const PaneRect area = model_.PriceArea();
  const int32_t y = area.bottom + 4;
  auto labels = canvas.TextsAt(y);
  // A label every 12 hours would do, but "12:00" would touch the date before it: only the dates
  // stand, at bars 0, 24, 48 and 72.
  ASSERT_EQ(labels.size(), 4u);
  const char* dates[] = {"2024.01.01", "2024.01.02", "2024.01.03", "2024.01.04"};
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].x, area.left + 96 * int32_t(i));
    EXPECT_EQ(labels[i].text, dates[i]);
  }
  EXPECT_FALSE(labels[0].opaque);
  EXPECT_EQ(labels[0].colour, 0xFFFFFFu);
  EXPECT_EQ(labels[0].fontSize, 70);
  int ticks = 0;
  for (const auto& l : canvas.lines)
    if (l.y0 == area.bottom && l.y1 == area.bottom + 4 && l.x0 == l.x1) {
      ++ticks;
      EXPECT_EQ((l.x0 - 2) % 96, 0);
    }
  EXPECT_EQ(ticks, 4);

  model_.SetCursor(area.left + 4 * 30 + 2, 50);  // slot 30: bar 30, 2024-01-02 06:00
  canvas = CallLogCanvas{};
  model_.Paint(canvas);
  labels = canvas.TextsAt(y);
  ASSERT_EQ(labels.size(), 5u);
  const auto& tag = labels.back();
  EXPECT_EQ(tag.text, " 2024.01.02 06:00 ");
  EXPECT_TRUE(tag.opaque);
  EXPECT_EQ(tag.background, 0xFFFFFFu);
  EXPECT_EQ(tag.colour, 0x000000u);
  EXPECT_EQ(tag.x, area.left + 4 * 30 + 1 - int32_t(tag.text.size()) * 3);

  // Near the left edge the tag does not start left of the price area.
  model_.SetCursor(area.left + 2, 50);
  canvas = CallLogCanvas{};
  model_.Paint(canvas);
  EXPECT_EQ(canvas.TextsAt(y).back().x, area.left);

  ChartModel minutes(center_, db_);
  minutes.InitModel("GBPUSD", 5);
  for (int i = 0; i < 20; ++i) center_.AddTick({kMonday + 13 * 3600 + i * 300, "GBPUSD", 1.5, 1.5002});
  minutes.SetZoom(16);
  minutes.Layout(Client(80, 200), true);
  minutes.ScrollTo(0);
  canvas = CallLogCanvas{};
  minutes.Paint(canvas);
  labels = canvas.TextsAt(y);
  // Every quarter of an hour at zoom 16, but none over the date.
  std::vector<std::string> texts;
  texts.reserve(labels.size());
  for (const auto& l : labels) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"2024.01.01", "13:30", "13:45", "14:00", "14:15", "14:30"}));
}

// The chart font follows the screen: every text of the chart in that size, and the axes wider
// and taller in proportion, so the labels keep their room. Sizes outside 6 to 20 points are refused.
TEST_F(ChartModelTest, ChartFontSizeSizesTextsAndAxes) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 100);
  struct Case {
    int32_t size;
    int32_t axisWidth, axisHeight;  // client right − price area right, client bottom − its bottom
  } cases[] = {{70, 40, 16}, {90, 51, 20}, {120, 68, 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(model_.SetFontSize(c.size), c.size != model_.Record().fontSize);
    model_.Layout(Client(80, 200), true);
    model_.ScrollTo(0);
    CallLogCanvas canvas;
    model_.Paint(canvas);
    const PaneRect client = model_.ClientRect();
    const PaneRect area = model_.PriceArea();
    EXPECT_EQ(client.right - area.right, c.axisWidth);
    EXPECT_EQ(client.bottom - area.bottom, c.axisHeight);
    ASSERT_FALSE(canvas.texts.empty());
    for (const auto& t : canvas.texts) EXPECT_EQ(t.fontSize, c.size) << t.text;
  }
  EXPECT_FALSE(model_.SetFontSize(50));
  EXPECT_FALSE(model_.SetFontSize(210));
  EXPECT_EQ(model_.Record().fontSize, 120);
  // A new symbol or chart keeps the screen's size.
  model_.InitModel("GBPUSD", 60);
  EXPECT_EQ(model_.Record().fontSize, 120);
}

// Zoomed out as far as it goes on a 1280-pixel chart: a history longer than the slots fills the
// width from the first slot to the last; a shorter one starts at the left and the chart says why
// the rest stays empty.
TEST_F(ChartModelTest, ZoomedFarOutTheBarsFillTheWidthOrTheChartSaysWhyNot) {
  const struct {
    int bars;
    bool fills;
    const char* symbol;
  } cases[] = {{5000, true, "EURUSD"}, {300, false, "GBPUSD"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bars);
    model_.InitModel(c.symbol, 60);
    Feed(c.symbol, c.bars);
    ASSERT_TRUE(model_.SetZoom(1));
    model_.Layout({0, 0, 1280, 860}, true);
    model_.Recalculate();
    model_.ScrollTo(ChartModel::kNewest);
    CallLogCanvas canvas;
    model_.Paint(canvas);
    const PaneRect area = model_.PriceArea();
    const uint32_t barColour = model_.Colors().values[ChartColors::kBars];
    int32_t left = INT32_MAX, right = INT32_MIN;
    for (const auto& l : canvas.lines)
      if (l.colour == barColour && l.x0 == l.x1) left = std::min(left, l.x0), right = std::max(right, l.x0);
    const int32_t capacity = model_.Record().visibleCapacity;
    EXPECT_EQ(model_.Record().barCount, c.bars);
    EXPECT_EQ(model_.Record().firstVisible, std::max(c.bars - capacity, 0));
    EXPECT_EQ(left, area.left + 1);
    const std::string why = "All " + std::to_string(c.bars) + " bars of the history are shown";
    const bool said =
        std::any_of(canvas.texts.begin(), canvas.texts.end(), [&](const auto& t) { return t.text == why; });
    if (c.fills) {
      EXPECT_EQ(right, area.left + capacity);  // the newest bar in the last slot
      EXPECT_FALSE(said);
    } else {
      EXPECT_EQ(right, area.left + c.bars);
      EXPECT_TRUE(said);
    }
  }
}

// The chart layer's passes in order: the panes (bars and overlays), then the trades over them,
// then the time axis.
TEST_F(ChartModelTest, TradesAreALayerOverThePanes) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 100);
  ASSERT_TRUE(model_.AddPane(IndicatorFactory::Instance().CreateIndicator("Moving Average")));
  model_.Layout(Client(80, 200), true);
  model_.Recalculate();
  model_.ScrollTo(0);
  model_.SetTradeLineSource([](std::vector<TradeLine>& out) {
    out = {{21, core::TradeType::Buy, "EURUSD", 1.2020, 0, 0, 100, 0, 4, {}, {}}};
    return true;
  });
  CallLogCanvas canvas;
  model_.Paint(canvas);
  const auto& c = model_.Colors().values;
  const uint32_t average = static_cast<uint32_t>(model_.PaneAt(1)->Colour());
  auto last = [&](uint32_t colour) {
    int found = -1;
    for (size_t i = 0; i < canvas.lines.size(); ++i)
      if (canvas.lines[i].colour == colour) found = int(i);
    return found;
  };
  auto first = [&](uint32_t colour) {
    for (size_t i = 0; i < canvas.lines.size(); ++i)
      if (canvas.lines[i].colour == colour) return int(i);
    return -1;
  };
  const int trade = first(c[ChartColors::kVolumes]);
  ASSERT_GE(trade, 0);
  EXPECT_GT(trade, last(c[ChartColors::kBars]));
  EXPECT_GT(trade, last(average));
  const PaneRect area = model_.PriceArea();
  int ticks = 0;
  for (size_t i = 0; i < canvas.lines.size(); ++i) {
    if (canvas.lines[i].y0 != area.bottom || canvas.lines[i].y1 != area.bottom + 4) continue;
    ++ticks;
    EXPECT_GT(int(i), trade);
  }
  EXPECT_GT(ticks, 0);
}

// ------------------------------------------------------------------ input

// The pointer's rules without a window, on 1000 bars in 200 slots at zoom 4 (newest first bar
// 800), a drag distance of 4: each step's effect on the view and the layer to paint again.
TEST_F(ChartModelTest, InputRulesForThePointer) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 1000);
  ASSERT_TRUE(model_.AddPane(IndicatorFactory::Instance().CreateIndicator("RSI")));
  model_.Layout(Client(200, 300), true);
  model_.Recalculate();
  model_.ScrollTo(ChartModel::kNewest);
  CallLogCanvas paint;
  model_.Paint(paint);  // the price pane's range, for the price axis
  const PaneRect area = model_.PriceArea();
  const PaneRect rsi = model_.PaneAt(1)->Rect();
  ChartInput input(model_, 4);
  using B = PointerButton;
  using C = InputEffect::Crosshair;
  enum Paint { None, Overlay, Chart };
  auto painted = [](const InputEffect& e) { return e.chart ? Chart : e.overlay ? Overlay : None; };
  struct Step {
    const char* what;
    std::function<InputEffect()> act;
    Paint paint;
    int32_t scrollTo;
    int32_t cursorBar;  // -1: no cursor
  };
  const int32_t none = InputEffect::kNoScroll;
  const int32_t x = area.left + 100 * 4 + 2;  // slot 100: bar 900
  const Step steps[] = {
      {"a press shows the cursor", [&] { return input.Press(B::Left, x, 50); }, Overlay, none, 900},
      {"held within the drag distance", [&] { return input.Move(x + 2, 51); }, Overlay, none, 901},
      {"moved: a scroll, the cursor gone", [&] { return input.Move(x + 40, 52); }, Overlay, 800 - 10, -1},
      {"back to the left", [&] { return input.Move(x - 20, 52); }, Overlay, 800 + 5, -1},
      {"released", [&] { return input.Release(B::Left, x - 20, 52); }, Overlay, none, -1},
      {"a move without a button in plain mode", [&] { return input.Move(x, 60); }, None, none, -1},
      {"the separator grip", [&] { return input.Press(B::Left, 100, rsi.top - 1); }, Chart, none, -1},
      {"dragged", [&] { return input.Move(100, rsi.top - 11); }, Chart, none, -1},
      {"dropped", [&] { return input.Release(B::Left, 100, rsi.top - 11); }, Chart, none, -1},
      {"the price axis", [&] { return input.Press(B::Left, area.right + 10, 100); }, None, none, -1},
      {"dragged down", [&] { return input.Move(area.right + 10, 150); }, Chart, none, -1},
      {"released", [&] { return input.Release(B::Left, area.right + 10, 150); }, None, none, -1},
      {"double-click on the axis", [&] { return input.DoubleClick(B::Left, area.right + 10, 100); }, Chart, none, -1},
      {"again: already automatic", [&] { return input.DoubleClick(B::Left, area.right + 10, 100); }, None, none, -1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const InputEffect e = step.act();
    EXPECT_EQ(painted(e), step.paint);
    EXPECT_EQ(e.scrollTo, step.scrollTo);
    EXPECT_EQ(e.crosshair, C::Keep);
    EXPECT_EQ(model_.CursorBar(), step.cursorBar);
    if (e.scrollTo != none) model_.ScrollTo(e.scrollTo);
  }
  EXPECT_EQ(model_.CurrentGesture(), ChartModel::Gesture::None);
  EXPECT_TRUE(model_.AutoScale());

  // Crosshair mode: the middle button asks for it, the cursor then follows a plain move, stays
  // through a scroll and goes when the pointer leaves; Escape asks to leave the mode.
  EXPECT_EQ(input.Press(B::Middle, x, 50).crosshair, C::On);
  model_.SetCrosshairMode(true);
  EXPECT_EQ(painted(input.Move(x, 60)), Overlay);
  EXPECT_NE(model_.CursorBar(), -1);
  EXPECT_EQ(painted(input.Leave()), Overlay);
  EXPECT_EQ(model_.CursorBar(), -1);
  EXPECT_EQ(input.Key(ChartKey::Escape).crosshair, C::Off);
  EXPECT_EQ(input.Press(B::Middle, x, 50).crosshair, C::Off);
  model_.SetCrosshairMode(false);
  EXPECT_FALSE(input.Key(ChartKey::Escape).handled);
}

// The trade levels under the pointer: the shape it takes over a line, a drag of a stop loss with
// its ghost and the one Modify it ends in, a second drag refused while that change waits, Escape,
// a release outside the chart, the order gone during the drag, and a click on a label's ×. The
// market at 1.2030 / 1.2032; one lot bought at 1.2020 with its stop loss at 1.2005.
TEST_F(ChartModelTest, InputRulesForTradeLevels) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 100);
  db_.ShowSymbol("EURUSD");
  const core::TickRecord tick{1, kMonday, 1.2030f, 1.2032f};
  db_.ApplyTicks(&tick, 1);
  TradeLine buy{21, core::TradeType::Buy, "EURUSD", 1.2020, 1.2005, 0, 100, 0, 4, {}, {}};
  model_.SetTradeLineSource([&buy](std::vector<TradeLine>& out) {
    out = {buy};
    return true;
  });
  model_.Layout(Client(100, 300), true);
  model_.Recalculate();
  model_.ScrollTo(ChartModel::kNewest);
  CallLogCanvas paint;
  model_.Paint(paint);
  const ChartRecord r = model_.Record();
  const PaneScale scale = OverlayScale(r);
  const int32_t x = (r.pricePane.left + r.pricePane.right) / 2;
  const int32_t stop = scale.Y(1.2005);
  const int32_t to = scale.Y(1.2012);
  const double toPrice = RoundToDigits(PriceAtY(r.pricePane, r.priceBottom, r.priceTop, to), 4);
  ChartInput input(model_, 4);
  using B = PointerButton;
  using P = InputEffect::Pointer;

  EXPECT_EQ(input.Move(x, stop + 2).pointer, P::Level);
  EXPECT_EQ(input.Move(x, stop + 2).pointer, P::Keep);  // told once
  EXPECT_EQ(input.Move(x, stop + 30).pointer, P::Arrow);
  InputEffect e = input.Press(B::Left, x, stop - 1);
  EXPECT_EQ(e.pointer, P::Level);
  EXPECT_TRUE(model_.TradeGhosts().empty());  // nothing moved yet
  e = input.Move(x, to);
  EXPECT_TRUE(e.overlay);
  EXPECT_FALSE(e.chart);  // the ghost is on the top layer
  ASSERT_EQ(model_.TradeGhosts().size(), 1u);
  EXPECT_EQ(model_.TradeGhosts()[0].price, toPrice);
  e = input.Release(B::Left, x, to);
  ASSERT_TRUE(e.modify);
  EXPECT_EQ(e.modify->ticket, 21);
  EXPECT_EQ(e.modify->price, 1.2020);
  EXPECT_EQ(e.modify->stopLoss, toPrice);
  EXPECT_EQ(e.modify->takeProfit, 0);
  EXPECT_EQ(e.note, std::optional<std::string>(""));
  EXPECT_EQ(input.Press(B::Left, x, stop).note,
            std::optional<std::string>("Order #21: the last change is still waiting for the server."));
  input.Release(B::Left, x, stop);
  model_.TradeAnswered(21, false);

  // Cancelled three ways: nothing to send.
  input.Press(B::Left, x, stop);
  input.Move(x, to);
  EXPECT_TRUE(input.Key(ChartKey::Escape).overlay);
  EXPECT_TRUE(model_.TradeGhosts().empty());
  EXPECT_FALSE(input.Release(B::Left, x, to).modify);
  input.Press(B::Left, x, stop);
  input.Move(x, to);
  EXPECT_FALSE(input.Release(B::Left, x, r.pricePane.bottom + 500).modify);
  EXPECT_TRUE(model_.TradeGhosts().empty());
  input.Press(B::Left, x, stop);
  input.Move(x, to);
  buy.ticket = 22;  // #21 was closed on the server
  EXPECT_TRUE(model_.RefreshTradeLines());
  e = input.TradeGone(21);
  EXPECT_EQ(e.note, std::optional<std::string>("Order #21 was closed: the drag has ended."));
  EXPECT_FALSE(input.Release(B::Left, x, to).modify);

  // A click on the × of #22's label.
  model_.Paint(paint);
  std::optional<std::pair<int32_t, int32_t>> cross;
  for (int32_t y = r.pricePane.top; y < r.pricePane.bottom && !cross; ++y)
    for (int32_t cx = r.pricePane.left; cx < r.pricePane.right && !cross; ++cx)
      if (model_.TradeCloseAt(cx, y)) cross = {cx, y};
  ASSERT_TRUE(cross);
  EXPECT_EQ(input.Move(cross->first, cross->second).pointer, P::Button);
  EXPECT_EQ(input.Press(B::Left, cross->first, cross->second).closeTicket, std::optional<int32_t>(22));
  input.Release(B::Left, cross->first, cross->second);
}

// Keys and the wheel, from the first visible bar 700 of 1000 bars in 200 slots.
TEST_F(ChartModelTest, InputRulesForKeysAndTheWheel) {
  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 1000);
  model_.Layout(Client(200, 300), true);
  model_.Recalculate();
  ASSERT_EQ(model_.ScrollTo(700), 700);
  ChartInput input(model_, 4);
  const struct {
    ChartKey key;
    int32_t scrollTo;
    int32_t zoomStep;
  } keys[] = {{ChartKey::Left, 699, 0},
              {ChartKey::Right, 701, 0},
              {ChartKey::PageUp, 500, 0},
              {ChartKey::PageDown, 900, 0},
              {ChartKey::Home, 0, 0},
              {ChartKey::End, ChartModel::kNewestAlways, 0},
              {ChartKey::ZoomIn, InputEffect::kNoScroll, 1},
              {ChartKey::ZoomOut, InputEffect::kNoScroll, -1}};
  for (const auto& k : keys) {
    const InputEffect e = input.Key(k.key);
    EXPECT_TRUE(e.handled);
    EXPECT_EQ(e.scrollTo, k.scrollTo) << int(k.key);
    EXPECT_EQ(e.zoomStep, k.zoomStep) << int(k.key);
  }
  EXPECT_FALSE(input.Key(ChartKey::Other).handled);

  // Half a notch does nothing; the other half zooms in around the pointer; two notches back
  // zoom out twice; with Ctrl a notch away from the user scrolls back a tenth of a page.
  EXPECT_EQ(input.Wheel(60, false, 123).zoomAround, 0);
  InputEffect e = input.Wheel(60, false, 123);
  EXPECT_EQ(e.zoomAround, 8);
  EXPECT_EQ(e.zoomX, 123);
  EXPECT_EQ(input.Wheel(-240, false, 10).zoomAround, 1);
  EXPECT_EQ(input.Wheel(120, true, 10).scrollTo, 700 - 20);
  EXPECT_EQ(input.Wheel(-240, true, 10).scrollTo, 700 + 40);
}

TEST_F(ChartModelTest, EmptyChartSaysLoadingOrOffline) {
  model_.InitModel("EURUSD", 60);
  const PaneRect client{0, 0, 200, 100};
  for (bool connected : {true, false}) {
    CallLogCanvas canvas;
    model_.PaintEmpty(canvas, client, connected);
    ASSERT_EQ(canvas.fills.size(), 1u);
    EXPECT_EQ(canvas.fills[0].second, 0x000000u);
    ASSERT_EQ(canvas.texts.size(), 1u);
    const auto& t = canvas.texts[0];
    EXPECT_EQ(t.text, connected ? "Loading..." : "Offline");
    EXPECT_EQ(t.colour, 0x00FF00u);
    EXPECT_FALSE(t.opaque);
    EXPECT_EQ(t.fontSize, 100);
    EXPECT_EQ(t.x, (200 - int32_t(t.text.size()) * 6) / 2);
    EXPECT_EQ(t.y, (100 - 12) / 2);
  }
}

// ------------------------------------------------------------------ chart.chr

TEST_F(ChartModelTest, ProfileBytesSitAtTheirOffsets) {
  model_.InitModel("EURUSD", 60);
  model_.SetZoom(8);
  model_.SetChartType(1);
  model_.ToggleFlag(ChartModel::Flag::Volumes);
  model_.ToggleFlag(ChartModel::Flag::ChartShift);
  model_.ToggleFlag(ChartModel::Flag::ShowDays);
  model_.ToggleFlag(ChartModel::Flag::Grid);
  model_.ApplyColorScheme(1);
  Feed("EURUSD", 3);
  model_.Recalculate();
  ASSERT_TRUE(model_.SaveProfile(ChartProfilePath()));
  const auto b = ProfileBytes();
  ASSERT_GE(b.size(), 908u);
  auto i32 = [&](size_t off) { return core::GetI32(b.data() + off); };
  EXPECT_EQ(i32(0), 382);
  EXPECT_EQ(i32(4), 60);
  const int32_t colours[] = {0xFFFFFF, 0x000000, 0xC0C0C0, 0x008000, 0x000000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(i32(8 + 4 * size_t(i)), colours[i]) << "colour " << i;
  for (size_t off = 8 + 20; off < 156; ++off) EXPECT_EQ(b[off], 0) << off;
  const size_t r = 156;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + r)), "EURUSD");
  const std::pair<size_t, int32_t> fields[] = {{8, 60}, {12, 4}, {16, 75},       {20, 1},  {24, 8},
                                               {28, 1}, {32, 0}, {36, 1},        {40, 1},  {44, 1},
                                               {48, 3}, {52, 0}, {188, 1000000}, {196, 0}, {232, 1}};
  for (auto [off, value] : fields) EXPECT_EQ(i32(r + off), value) << "record offset " << off;
  for (size_t off = 56; off < 188; ++off) EXPECT_EQ(b[r + off], 0) << "record offset " << off;
  for (size_t off = 236; off < 752; ++off) EXPECT_EQ(b[r + off], 0) << "record offset " << off;
  const std::string text(b.begin() + 908, b.end());
  EXPECT_EQ(text, ";\n;\n; Indicators\n;\n>IndMain\nperiod=14\nperiod2=0\ncolor=16777215\ncolor2=0\n<IndMain\n");
}

// Saved and loaded into a chart of another symbol: settings and panes come back, the symbol
// stays, the price pane is not doubled, and loading writes the file again at once.
TEST_F(ChartModelTest, ProfileRoundTrip) {
  model_.InitModel("EURUSD", 60);
  model_.SetPeriod(240);
  model_.SetZoom(16);
  model_.SetChartType(2);
  model_.ToggleFlag(ChartModel::Flag::AutoScroll);
  model_.ToggleFlag(ChartModel::Flag::Volumes);
  model_.ApplyColorScheme(1);
  model_.AddPane(Make("Moving Average", "period=30\nmethod=1\n"));
  model_.AddPane(MakeIndicatorKind("RSI"));
  model_.AddPane(Make("MACD", "fastma=5\n"));
  ASSERT_TRUE(model_.SaveProfile(ChartProfilePath()));
  const auto saved = ProfileBytes();

  ChartModel other(center_, db_);
  other.InitModel("GBPUSD", 60);
  ASSERT_TRUE(other.LoadProfile(ChartProfilePath()));
  const ChartRecord r = other.Record();
  EXPECT_STREQ(r.symbol, "GBPUSD");
  EXPECT_EQ(r.period, 240);
  EXPECT_EQ(r.zoom, 16);
  EXPECT_EQ(r.chartType, 2);
  EXPECT_EQ(r.autoScroll, 0);
  EXPECT_EQ(r.volumes, 1);
  EXPECT_EQ(r.grid, 1);
  EXPECT_EQ(other.Colors().values, model_.Colors().values);
  ASSERT_EQ(other.PaneCount(), 4);
  std::string a, b;
  for (int i = 0; i < 4; ++i) model_.PaneAt(i)->Save(a), other.PaneAt(i)->Save(b);
  EXPECT_EQ(a, b);

  // Written again at once: the same text, the other symbol in the record.
  const auto rewritten = ProfileBytes();
  ASSERT_EQ(rewritten.size(), saved.size());
  EXPECT_TRUE(std::equal(saved.begin() + 908, saved.end(), rewritten.begin() + 908));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rewritten.data() + 156)), "GBPUSD");
}

TEST_F(ChartModelTest, MissingOrShortProfileKeepsTheModel) {
  model_.InitModel("EURUSD", 60);
  model_.AddPane(MakeIndicatorKind("RSI"));
  model_.SetZoom(2);
  EXPECT_FALSE(model_.LoadProfile(ChartProfilePath()));
  const auto head = HeadWith("");
  WriteProfile(std::vector<uint8_t>(head.begin(), head.begin() + 600));
  EXPECT_FALSE(model_.LoadProfile(ChartProfilePath()));
  EXPECT_EQ(PaneNames(), (std::vector<std::string>{"IndMain", "RSI"}));
  EXPECT_EQ(model_.Record().zoom, 2);
}

// Sections of unknown kinds are skipped line by line; the kinds around them load.
TEST_F(ChartModelTest, UnknownKindsAreSkipped) {
  WriteProfile(
      HeadWith(">IndMain\nperiod=14\n<IndMain\n>Bogus\nperiod=3\n>RSI\nperiod=9\n<RSI\n"
               ">Ichimoku\ncolor=5\n<Ichimoku\n>Moving Average\nperiod=50\n<Moving Average\n"));
  model_.InitModel("EURUSD", 60);
  ASSERT_TRUE(model_.LoadProfile(ChartProfilePath()));
  EXPECT_EQ(PaneNames(), (std::vector<std::string>{"IndMain", "RSI", "Moving Average"}));
  EXPECT_EQ(model_.PaneAt(1)->Period(), 9);
  EXPECT_EQ(model_.PaneAt(2)->Period(), 50);
}

// Hostile heads: every stored setting is checked, derived values are the program's own.
TEST_F(ChartModelTest, HostileHeadLoadsSaneSettings) {
  ChartRecord r;
  std::memset(r.symbol, 'X', sizeof r.symbol);
  r.period = 77;
  r.digits = 1000;
  r.scaleUnit = 100000;
  r.screen = 9;
  r.zoom = 1000;
  r.volumes = 7;
  r.grid = -1;
  r.chartType = 99;
  r.autoScroll = 0;
  r.chartShift = 5;
  r.barCount = 0x7FFFFFFF;
  r.firstVisible = -40;
  r.visibleCapacity = 0x7FFFFFFF;
  r.showDays = 3;
  ChartColors colours;
  colours.values.fill(0xFFFFFFFF);
  struct Case {
    int32_t headPeriod, period, zoom;
  } cases[] = {{0x7FFFFFFF, 60, 16}, {-1, 60, 16}, {0, 60, 16}, {1440, 1440, 16}};
  for (const auto& c : cases) {
    WriteProfile(ChartProfileBytes(c.headPeriod, colours, r, ""));
    model_.InitModel("EURUSD", 60);
    model_.Layout(Client(100, 200), true);
    ASSERT_TRUE(model_.LoadProfile(ChartProfilePath()));
    const ChartRecord got = model_.Record();
    EXPECT_STREQ(got.symbol, "EURUSD");
    EXPECT_EQ(got.period, c.period) << c.headPeriod;
    EXPECT_EQ(got.digits, 4);
    EXPECT_EQ(got.scaleUnit, 75);
    EXPECT_EQ(got.screen, 1);
    EXPECT_EQ(got.zoom, c.zoom);
    EXPECT_EQ(got.volumes, 1);
    EXPECT_EQ(got.grid, 1);
    EXPECT_EQ(got.chartType, 0);
    EXPECT_EQ(got.chartShift, 1);
    EXPECT_EQ(got.showDays, 1);
    EXPECT_EQ(got.barCount, 0);
    EXPECT_EQ(got.firstVisible, 0);
    EXPECT_EQ(got.visibleCapacity, 100);
    const auto& v = model_.Colors().values;
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], (i < 5 ? 0xFFFFFFu : 0u)) << i;
  }
  const std::pair<int32_t, int32_t> zooms[] = {{-3, 1}, {0, 1}, {3, 2}, {12, 8}, {4, 4}};
  for (auto [stored, loaded] : zooms) {
    r.zoom = stored;
    WriteProfile(ChartProfileBytes(60, colours, r, ""));
    ASSERT_TRUE(model_.LoadProfile(ChartProfilePath()));
    EXPECT_EQ(model_.Record().zoom, loaded) << stored;
  }
}

// Garbage lines, overlong lines, periods far out of range and a hundred sections: what is valid
// loads, the list stops at its cap, and no period below 1 reaches a calculation.
TEST_F(ChartModelTest, HostileSectionsLoadWhatIsValid) {
  std::string text;
  text += std::string(5000, 'z') + "\n";
  text += std::string("\x01\x02>RSI\n", 6);
  text += ">\n>>\n>RSI";  // no line end before the next section
  text += "\n<RSI\n";
  text += ">Moving Average\nperiod=-5\n<Moving Average\n";
  text += ">Momentum\nperiod=0\n<Momentum\n";
  text += ">CCI\nperiod=2147483647\ncolor=4294967295\n<CCI\n";
  text += ">MACD\nfastma=-1000000\nslowma=0\nmacdma=99999999999\n<MACD\n";
  for (int i = 0; i < 100; ++i) text += ">Moving Average\nperiod=" + std::to_string(100 + i) + "\n<Moving Average\n";
  text += std::string("\xff\xfe garbage \x7f\n\0", 14);  // ends in a NUL byte
  WriteProfile(HeadWith(text));

  model_.InitModel("EURUSD", 60);
  Feed("EURUSD", 60);
  ASSERT_TRUE(model_.LoadProfile(ChartProfilePath()));
  EXPECT_EQ(model_.PaneCount(), ChartModel::kMaxPanes);
  const auto names = PaneNames();
  EXPECT_EQ(names[0], "IndMain");
  EXPECT_EQ(names[1], "RSI");
  EXPECT_EQ(names[2], "Moving Average");
  EXPECT_EQ(names[3], "Momentum");
  EXPECT_EQ(names[4], "CCI");
  EXPECT_EQ(names[5], "MACD");
  for (int i = 0; i < model_.PaneCount(); ++i) {
    const Indicator* p = model_.PaneAt(i);
    EXPECT_GE(p->Period(), 1) << names[size_t(i)];
    EXPECT_LE(p->Period(), 1000) << names[size_t(i)];
  }
  // The panes calculated over the bars; MACD refuses its periods below 1 and has no values.
  EXPECT_EQ(model_.PaneAt(2)->ValidCount(), 60);
  EXPECT_EQ(model_.PaneAt(4)->ValidCount(), 60);
  EXPECT_EQ(model_.PaneAt(5)->ValidCount(), 0);
}

}  // namespace
}  // namespace fw::inds::test
