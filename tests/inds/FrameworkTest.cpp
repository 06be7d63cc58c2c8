// The factory, kind descriptions, SameAs, array growth, ValueAtY and the vertical ranges.
#include "Fixture.h"
#include "inds/Adx.h"
#include "inds/IndMain.h"
#include "inds/Macd.h"
#include "inds/MovingAverage.h"
#include "inds/ParabolicSar.h"

namespace fw::inds::test {
namespace {

// Checks the factory that makes indicators by name, the fixed traits of each kind, the growth of
// the value arrays and the vertical range of a pane. A pane goes through its calls in order:
// SetRect gives it an area, Calculate fills its arrays from the bars of a chart record,
// ComputeRange reads those arrays over the visible bars and sets Bottom and Top, and ValueAtY
// turns a pixel row into a value between the two. This table holds the names in menu order and is
// shared by the two tests that fill a factory.
const char* const kOrder[] = {"AC",
                              "ADX",
                              "Alligator",
                              "AO",
                              "ATR",
                              "CCI",
                              "Fractals",
                              "MACD",
                              "Momentum",
                              "Moving Average",
                              "Parabolic SAR",
                              "RSI",
                              "Stochastic Oscillator",
                              "Williams %R"};

TEST(IndicatorFactory, FilledInMenuOrder) {
  IndicatorFactory f;
  f.Fill();
  ASSERT_EQ(f.Count(), 14);
  std::string name;
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(f.AvailableIndicator(i, name));
    EXPECT_EQ(name, kOrder[i]);
  }
  // The valid indices are 0 to 13; the first one past the end and a negative one are refused
  // through the return value.
  EXPECT_FALSE(f.AvailableIndicator(14, name));
  EXPECT_FALSE(f.AvailableIndicator(-1, name));
}

TEST(IndicatorFactory, CreateIndicatorByName) {
  IndicatorFactory empty;
  ASSERT_TRUE(empty.CreateIndicator("IndMain"));  // the price pane needs no table entry
  // Without Fill the table is empty, and even a kind that exists is refused: the factory looks in
  // its table before it creates anything but the price pane.
  EXPECT_FALSE(empty.CreateIndicator("AC"));

  IndicatorFactory f;
  f.Fill();
  for (const char* name : kOrder) {
    auto ind = f.CreateIndicator(name);
    ASSERT_TRUE(ind) << name;
    // The name in the table and the kind's own ShortName must stay equal, so that a name read from
    // an indicator creates the same kind again.
    EXPECT_STREQ(ind->ShortName(), name);
  }
  EXPECT_FALSE(f.CreateIndicator("Bollinger Bands"));
  // Names match by exact case: "AC" creates a kind, "ac" does not.
  EXPECT_FALSE(f.CreateIndicator("ac"));
  EXPECT_FALSE(f.CreateIndicator(""));
  // A name in the table that no kind answers to still creates nothing.
  ASSERT_TRUE(f.AddName("Envelopes"));
  EXPECT_FALSE(f.CreateIndicator("Envelopes"));
}

TEST(IndicatorFactory, TableLimits) {
  IndicatorFactory f;
  EXPECT_TRUE(f.AddName(std::string(95, 'n')));
  EXPECT_FALSE(f.AddName(std::string(96, 'n')));
  // One name is already in, so these 249 fill the table to its limit of 250. The refused name of
  // 96 characters must not have taken a place, or the last of them would fail here.
  for (int i = 1; i < 250; ++i) ASSERT_TRUE(f.AddName(std::to_string(i) + "k"));
  EXPECT_FALSE(f.AddName("one too many"));
  EXPECT_EQ(f.Count(), 250);
}

TEST(IndicatorKinds, NamesKindsAndLabelRows) {
  struct Case {
    const char* name;
    const char* display;
    PaneKind kind;
    int rows;
  };
  const Case cases[] = {
      {"IndMain", "Indicator", PaneKind::Price, 5},
      {"AC", "Accelerator Oscillator", PaneKind::Separate, 0},
      {"ADX", "Average Directional Movement Index", PaneKind::Separate, 0},
      {"Alligator", "Alligator", PaneKind::Overlay, 4},
      {"AO", "Awesome Oscillator", PaneKind::Separate, 0},
      {"ATR", "Average True Range", PaneKind::Separate, 0},
      {"CCI", "Commodity Channel Index", PaneKind::Separate, 0},
      {"Fractals", "Fractals", PaneKind::Overlay, 0},
      {"MACD", "Moving Average Conv/Div", PaneKind::Separate, 0},
      {"Momentum", "Momentum", PaneKind::Separate, 0},
      {"Moving Average", "Moving Average", PaneKind::Overlay, 2},
      {"Parabolic SAR", "Parabolic SAR", PaneKind::Overlay, 2},
      {"RSI", "Relative Strength Index", PaneKind::Separate, 0},
      {"Stochastic Oscillator", "Stochastic Oscillator", PaneKind::Separate, 0},
      {"Williams %R", "Williams %R", PaneKind::Separate, 0},
  };
  for (const auto& c : cases) {
    auto ind = MakeIndicatorKind(c.name);
    ASSERT_TRUE(ind) << c.name;
    EXPECT_STREQ(ind->DisplayName(), c.display);
    EXPECT_EQ(ind->Kind(), c.kind) << c.name;
    EXPECT_EQ(ind->LabelRows(), c.rows) << c.name;
  }
  // The base class can be created by itself. A kind that overrides nothing is an overlay without
  // label rows; IndMain keeps the base's display name but has its own kind and row count.
  Indicator base;
  EXPECT_STREQ(base.ShortName(), "Ind");
  EXPECT_STREQ(base.DisplayName(), "Indicator");
  EXPECT_EQ(base.Kind(), PaneKind::Overlay);
  EXPECT_EQ(base.LabelRows(), 0);
}

// An empty key text leaves the defaults, so each row compares a default indicator with one that
// has the listed keys changed. Colours never make a difference, and a key counts only for the
// kinds that compare it: period2 separates two RSIs but not two ATRs. A row that expects false
// needs a value other than the default, so changing a default can break it.
TEST(IndicatorKinds, SameAsComparesTheListedParameters) {
  struct Case {
    const char* kind;
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"AC", "", "colorup=5\n", true},  // a second AC is always equal
      {"AO", "", "colordown=5\n", true},
      {"ADX", "", "color=1\ncolor2=2\ncolor3=3\n", true},
      {"ADX", "", "period=15\n", false},
      {"ADX", "", "price=1\n", false},
      {"Alligator", "", "color=1\ncolor2=2\ncolor3=3\n", true},
      {"Alligator", "", "shift3=4\n", false},
      {"Alligator", "", "period2=9\n", false},
      {"Alligator", "", "method=1\n", false},
      {"Alligator", "", "price=0\n", false},
      {"ATR", "", "period2=5\ncolor=1\n", true},
      {"ATR", "", "period=5\n", false},
      {"CCI", "", "price=0\n", false},
      {"CCI", "", "color=3\n", true},
      {"Fractals", "", "color=1\n", true},
      {"MACD", "", "macdma=5\n", false},
      {"MACD", "", "fastma=5\n", false},
      {"MACD", "", "color=5\n", true},
      {"Momentum", "", "price=2\n", false},
      {"Moving Average", "", "shift=1\n", false},
      {"Moving Average", "", "method=1\n", false},
      {"Moving Average", "", "color=1\n", true},
      {"Parabolic SAR", "", "step=0.03\n", false},
      {"Parabolic SAR", "", "end=0.3\n", false},
      {"Parabolic SAR", "", "color=1\n", true},
      {"RSI", "", "period2=3\n", false},
      {"RSI", "", "color2=3\n", true},
      {"Stochastic Oscillator", "", "pricefield=1\n", true},  // the price field is not compared
      {"Stochastic Oscillator", "", "slowing=1\n", false},
      {"Stochastic Oscillator", "", "method=3\n", false},
      {"Williams %R", "", "period2=3\n", true},
      {"Williams %R", "", "period=3\n", false},
      {"IndMain", "", "color=4\n", true},
      {"IndMain", "", "period=4\n", false},
  };
  for (const auto& c : cases) {
    auto a = Make(c.kind, c.a);
    auto b = Make(c.kind, c.b);
    EXPECT_EQ(a->SameAs(*b), c.same) << c.kind << " / " << c.b;
    // Asked from both sides, since the answer must not depend on which of the two is the receiver.
    EXPECT_EQ(b->SameAs(*a), c.same) << c.kind << " / " << c.b;
  }
  // Different kinds never match, even with equal periods.
  EXPECT_FALSE(Make("ATR")->SameAs(*Make("Williams %R")));
  // Two ACs are equal whatever their keys, and so are two AOs, so here only the check of the kind
  // can tell them apart.
  EXPECT_FALSE(Make("AC")->SameAs(*Make("AO")));
  EXPECT_FALSE(Make("Fractals")->SameAs(*Make("Moving Average")));
}

TEST(IndicatorArrays, GrowByBarCountPlus128AndReuse) {
  auto ma = Make("Moving Average", "period=3\n");
  RunOver(*ma, Walk(10));
  // Growing leaves room for 120 bars more than the run needs: 10 + 120 = 130 here, and 131 + 120 =
  // 251 below.
  EXPECT_EQ(ma->Capacity(), 130);
  const double* first = ma->Values(0);
  // 130 bars fill the array exactly, the last count that needs no growth. The pointer is compared
  // before the run of 131 and not used after it.
  RunOver(*ma, Walk(130));
  EXPECT_EQ(ma->Capacity(), 130);
  EXPECT_EQ(ma->Values(0), first);  // reused while the bars fit
  RunOver(*ma, Walk(131));
  EXPECT_EQ(ma->Capacity(), 251);
  RunOver(*ma, Walk(5));
  // A shorter run does not shrink the array, so ValidCount, not Capacity, tells how many values
  // belong to the latest run.
  EXPECT_EQ(ma->Capacity(), 251);
  EXPECT_EQ(ma->ValidCount(), 5);
}

TEST(IndicatorBase, ValueAtYForPanesOnly) {
  auto atr = Make("ATR");
  atr->SetRect({0, 100, 200, 201});  // 101 rows: bottom + (201 − y − 1)·(top − bottom)/100
  Bars bars = Walk(60);
  ChartRecord r = RecordOf(bars);
  r.firstVisible = 0;
  r.visibleCapacity = 60;
  // The range is measured from the calculated values, so Calculate has to come before
  // ComputeRange.
  atr->Calculate(r);
  atr->ComputeRange(r);
  std::string text;
  ASSERT_TRUE(atr->ValueAtY(r, 150, text));
  char want[64];
  // Row 150 gives (201 − 150 − 1) / 100 = 0.5, midway between Bottom and Top. Row 200, the lowest
  // inside, gives Bottom itself.
  std::snprintf(want, sizeof want, "Val: %.4lf",
                atr->Bottom() + (201.0 - 150 - 1) * (atr->Top() - atr->Bottom()) / (201 - 100 - 1));
  EXPECT_EQ(text, want);
  EXPECT_FALSE(atr->ValueAtY(r, 100, text));  // on the edges: no value
  EXPECT_FALSE(atr->ValueAtY(r, 201, text));
  auto ma = Make("Moving Average");
  ma->SetRect({0, 100, 200, 201});
  EXPECT_FALSE(ma->ValueAtY(r, 150, text));  // overlays have none
}

// A record whose window starts at bar `first` and has room for `capacity` bars; the window may
// reach past the newest bar.
ChartRecord Visible(const Bars& bars, int32_t first, int32_t capacity) {
  ChartRecord r = RecordOf(bars);
  r.firstVisible = first;
  r.visibleCapacity = capacity;
  r.digits = 5;
  return r;
}

// Highest high 1.2 and lowest low 1.1 over the visible bars: B = 1.1/1.0005 and T = 1.2·1.0005
// rounded to four decimals (digits 5 − 1).
TEST(Ranges, PricePane) {
  Bars bars = Walk(50);
  // The visible bars start out alike, then the high, the low and the volume each get their extreme
  // on a different bar, so that each must be found by itself.
  for (int i = 10; i < 20; ++i) bars[size_t(i)].high = 1.15, bars[size_t(i)].low = 1.12;
  bars[12].high = 1.2;
  bars[15].low = 1.1;
  bars[14].volume = 500;
  // The window is bars 10 to 19; a range over all the bars would put Top above 9.
  bars[30].high = 9;  // not visible
  IndMain main;
  main.SetRect({0, 0, 300, 200});
  main.ComputeRange(Visible(bars, 10, 10));
  EXPECT_EQ(main.Bottom(), 1.0995);  // 1.09945... → "1.0995"
  EXPECT_EQ(main.Top(), 1.2006);     // 1.2006 exactly
  EXPECT_EQ(main.MaxVolume(), 500);
  auto r3 = Visible(bars, 10, 10);
  // With one decimal 1.09945 rounds to 1.1 and 1.2006 to 1.2, so the margin disappears.
  r3.digits = 2;  // one decimal
  main.ComputeRange(r3);
  EXPECT_EQ(main.Bottom(), 1.1);
  EXPECT_EQ(main.Top(), 1.2);
  auto r6 = Visible(bars, 10, 10);
  // 8 − 1 would give seven decimals and a Bottom of 1.0994503; the cap of four keeps it at 1.0995.
  r6.digits = 8;  // at most four decimals
  main.ComputeRange(r6);
  EXPECT_EQ(main.Bottom(), 1.0995);
  // The smallest volume counted is 30.
  for (auto& b : bars) b.volume = 3;
  main.ComputeRange(Visible(bars, 10, 10));
  // The 500 found earlier is gone as well: the maximum starts afresh on each call.
  EXPECT_EQ(main.MaxVolume(), 30);
  // Without area nothing changes.
  IndMain flat;
  flat.ComputeRange(Visible(bars, 10, 10));
  EXPECT_EQ(flat.Bottom(), 0.0);
  EXPECT_EQ(flat.Top(), 0.0);
}

TEST(Ranges, SpreadOfVisibleValues) {
  Bars bars = Walk(80);
  auto ao = Make("AO");
  ao->SetRect({0, 0, 100, 50});
  auto r = Visible(bars, 40, 20);
  ao->Calculate(r);
  ao->ComputeRange(r);
  const double* v = ao->Values(0);
  double hi = *std::max_element(v + 40, v + 60);
  double lo = *std::min_element(v + 40, v + 60);
  // The margin is 5 % of the spread on each side: values from −0.01 to 0.03 give −0.012 to 0.032.
  EXPECT_DOUBLE_EQ(ao->Bottom(), lo - std::fabs(hi - lo) * 0.05);
  EXPECT_DOUBLE_EQ(ao->Top(), hi + std::fabs(hi - lo) * 0.05);
  // Capacity past the newest bar: only the bars that exist count.
  auto tail = Visible(bars, 70, 50);
  // Only the window moves; the values calculated above are still valid, so no new Calculate is
  // needed. Bars 70 to 79 count, though the window has room up to 119.
  ao->ComputeRange(tail);
  hi = *std::max_element(v + 70, v + 80);
  EXPECT_DOUBLE_EQ(ao->Top(), hi + std::fabs(hi - *std::min_element(v + 70, v + 80)) * 0.05);
  // The fallbacks: negative first bar, no area, 33 bars or fewer.
  auto neg = Visible(bars, -1, 20);
  ao->ComputeRange(neg);
  // The fallback depends on the kind: −1 to 1 for the AO, which swings around zero, and 0 to 1 for
  // the ATR below.
  EXPECT_EQ(ao->Bottom(), -1.0);
  EXPECT_EQ(ao->Top(), 1.0);
  Bars few = Walk(33);
  auto atr = Make("ATR");
  atr->SetRect({0, 0, 100, 50});
  auto rf = Visible(few, 0, 33);
  atr->Calculate(rf);
  atr->ComputeRange(rf);
  EXPECT_EQ(atr->Bottom(), 0.0);
  EXPECT_EQ(atr->Top(), 1.0);
  // The record is the one that gave a measured range at first, so only the missing width can cause
  // the fallback.
  ao->SetRect({0, 0, 0, 50});
  ao->ComputeRange(r);
  EXPECT_EQ(ao->Top(), 1.0);
}

// Momentum measures from max(first visible, period) on; zeros are included elsewhere.
TEST(Ranges, MomentumSkipsItsWarmUp) {
  Bars bars = Walk(60);
  auto mom = Make("Momentum", "period=20\n");
  mom->SetRect({0, 0, 100, 50});
  auto r = Visible(bars, 0, 60);
  mom->Calculate(r);
  mom->ComputeRange(r);
  const double* v = mom->Values(0);
  // The search starts at 20, the period, because the first visible bar, 0, lies before it.
  double hi = *std::max_element(v + 20, v + 60);
  double lo = *std::min_element(v + 20, v + 60);
  EXPECT_DOUBLE_EQ(mom->Bottom(), lo - std::fabs(hi - lo) * 0.05);
  // Momentum is a percentage of an earlier price and stays near 100 on this walk; a single 0
  // counted from the warm-up would pull Bottom below zero.
  EXPECT_GT(mom->Bottom(), 90.0);
}

TEST(Ranges, MacdFallsBackWhenBarsAreFewerThanAPeriod) {
  Bars bars = Walk(60);
  // A slow period of 70 is more than the 60 bars. The second MACD gets the same record with
  // default periods, which shows that the period alone causes the fallback.
  auto macd = Make("MACD", "slowma=70\n");
  macd->SetRect({0, 0, 100, 50});
  auto r = Visible(bars, 0, 60);
  macd->Calculate(r);
  macd->ComputeRange(r);
  EXPECT_EQ(macd->Bottom(), -1.0);
  EXPECT_EQ(macd->Top(), 1.0);
  auto normal = Make("MACD");
  normal->SetRect({0, 0, 100, 50});
  normal->Calculate(r);
  normal->ComputeRange(r);
  EXPECT_LT(normal->Top(), 1.0);
}

TEST(Ranges, AdxTruncatesAndClamps) {
  Bars bars = Walk(80);
  auto adx = Make("ADX", "period=10\n");
  adx->SetRect({0, 0, 100, 50});
  auto r = Visible(bars, 30, 40);
  adx->Calculate(r);
  adx->ComputeRange(r);
  // One scale serves all three lines, so the extremes are taken over the three arrays together.
  double hi = -1e9, lo = 1e9;
  for (int a = 0; a < 3; ++a)
    for (int i = 30; i < 70; ++i) hi = std::max(hi, adx->Values(a)[i]), lo = std::min(lo, adx->Values(a)[i]);
  // The fraction is cut off before the margin of 2: a low of 12.7 gives 10, while 2.9 gives 0,
  // which is below 1 and becomes 0.
  double wantBottom = int(lo) - 2 < 1 ? 0.0 : double(int(lo) - 2);
  // A high of 45.9 gives 47, 97.5 gives 99 and stays, and 98.1 gives 100, the upper limit.
  double wantTop = int(hi) + 2 > 99 ? 100.0 : double(int(hi) + 2);
  EXPECT_EQ(adx->Bottom(), wantBottom);
  EXPECT_EQ(adx->Top(), wantTop);
  // Fewer than 2p bars: the fixed 0..100 scale.
  Bars few = Walk(19);
  // 19 bars are one short of 2 · 10. The same object is used again, so the fixed scale must
  // replace the range measured before.
  auto rf = Visible(few, 0, 19);
  adx->Calculate(rf);
  adx->ComputeRange(rf);
  EXPECT_EQ(adx->Bottom(), 0.0);
  EXPECT_EQ(adx->Top(), 100.0);
}

TEST(Ranges, FixedScales) {
  // These bounds hold from creation on, with no area, no bars and no ComputeRange.
  EXPECT_EQ(Make("RSI")->Bottom(), 0.0);
  EXPECT_EQ(Make("RSI")->Top(), 100.0);
  EXPECT_EQ(Make("Stochastic Oscillator")->Top(), 100.0);
  EXPECT_EQ(Make("Williams %R")->Bottom(), -100.0);
  EXPECT_EQ(Make("Williams %R")->Top(), 0.0);
}

}  // namespace
}  // namespace fw::inds::test
