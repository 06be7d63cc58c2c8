// When a crossing fires: the rule in a table of value paths, indicator buffers, and ticks
// against horizontal lines, trend lines and rays.
#include <gtest/gtest.h>

#include <cmath>

#include "drawings/Crossings.h"

namespace fw::drawings {
namespace {

// Checks, from tables of expected results, when a value counts as having crossed a level, another
// line or a drawn line. The rule is tried on whole buffers, which give the indexes of their
// crossings, on a watch fed one value at a time that remembers its side, and on an alert that
// compares each bid with a drawing's price at the tick's time. That price has its own table, with
// the times and shapes for which there is none.
constexpr CrossDirection kUp = CrossDirection::Up;
constexpr CrossDirection kDown = CrossDirection::Down;
constexpr CrossDirection kEither = CrossDirection::Either;
const double kNaN = std::nan("");

TEST(Crossings, LevelCrossingsOfAValuePath) {
  struct Case {
    const char* what;
    std::vector<double> values;
    CrossDirection wanted;
    std::vector<Crossing> want;
  };
  // A result's index is that of the first value on the far side: {65, 69, 71, 75} stays below 70
  // until 71, so it crosses at 2. A value equal to the level leaves the remembered side alone, so
  // {65, 70, 68, 70, 66} gives nothing.
  const Case cases[] = {
      {"up through 70", {65, 69, 71, 75}, kUp, {{2, kUp}}},
      {"the first value only sets the side", {75, 80, 60}, kEither, {{2, kDown}}},
      {"touching and going back is no crossing", {65, 70, 68, 70, 66}, kEither, {}},
      {"wavering on the level fires once, when it leaves", {65, 70, 70, 70, 72, 70, 74}, kEither, {{4, kUp}}},
      {"up only", {65, 75, 65, 75}, kUp, {{1, kUp}, {3, kUp}}},
      {"down only", {65, 75, 65, 75}, kDown, {{2, kDown}}},
      {"not-a-number values are passed over", {65, kNaN, 75, kNaN, kNaN, 60}, kEither, {{2, kUp}, {5, kDown}}},
      {"empty buffer", {}, kEither, {}},
      {"all on the level", {70, 70, 70}, kEither, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LevelCrossings(c.values, 70, c.wanted), c.want);
  }
}

TEST(Crossings, LineCrossesLine) {
  // A main line against its signal: above, equal, below, below, above.
  const std::vector<double> main = {1.0, 0.5, 0.1, -0.2, 0.4, 0.9};
  // One value shorter than main, so main's last 0.9 has no partner. The differences are 0.5, 0,
  // -0.2, -0.3 and 0.2: zero keeps the side above, and the sign turns at 2 and at 4.
  const std::vector<double> signal = {0.5, 0.5, 0.3, 0.1, 0.2};
  EXPECT_EQ(LineCrossings(main, signal, kEither), (std::vector<Crossing>{{2, kDown}, {4, kUp}}));
  EXPECT_EQ(LineCrossings(main, signal, kUp), (std::vector<Crossing>{{4, kUp}}));
}

TEST(Crossings, AWatchFedTickByTick) {
  // The same rule one value at a time, as an alert on the forming bar sees it.
  CrossWatch watch;
  const double path[] = {-1, 0, 2, 2, 0, -3, kNaN, 1};
  // The second 0 keeps the side above, so -3 fires down; the NaN does not lose that side, so 1
  // fires up.
  const std::optional<CrossDirection> want[] = {std::nullopt, std::nullopt, kUp,          std::nullopt,
                                                std::nullopt, kDown,        std::nullopt, kUp};
  for (size_t i = 0; i < std::size(path); ++i) EXPECT_EQ(watch.Feed(path[i]), want[i]) << i;
  watch.Reset();
  // The last value fed was 1, so without the reset this -1 would fire down.
  EXPECT_EQ(watch.Feed(-1), std::nullopt);
}

TEST(Crossings, LinePriceAtATime) {
  const Anchor a{1000, 1.0}, b{2000, 2.0};
  const Drawing horizontal = MakeDrawing(DrawingKind::HorizontalLine, {a});
  const Drawing trend = MakeDrawing(DrawingKind::TrendLine, {a, b});
  const Drawing ray = MakeDrawing(DrawingKind::Ray, {a, b});
  const Drawing back = MakeDrawing(DrawingKind::Ray, {b, a});  // from 2000 towards earlier times
  struct Case {
    const char* what;
    // Brace initialisation extends the life of the drawings made inside the table to that of the
    // array.
    const Drawing& line;
    int64_t time;
    std::optional<double> price;
  };
  const Case cases[] = {
      {"horizontal, any time", horizontal, 99999, 1.0},
      {"trend, at its first anchor", trend, 1000, 1.0},
      {"trend, between", trend, 1250, 1.25},
      {"trend, at its second anchor", trend, 2000, 2.0},
      {"trend, after its anchors", trend, 2001, std::nullopt},
      {"trend, before its anchors", trend, 999, std::nullopt},
      {"ray, on past its second anchor", ray, 4000, 4.0},
      {"ray, before its first anchor", ray, 999, std::nullopt},
      {"ray pointing back, earlier", back, 500, 0.5},
      {"ray pointing back, later", back, 2001, std::nullopt},
      {"a rectangle has no price", MakeDrawing(DrawingKind::Rectangle, {a, b}), 1500, std::nullopt},
      {"a vertical trend line has none", MakeDrawing(DrawingKind::TrendLine, {a, Anchor{1000, 3.0}}), 1000,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LinePriceAt(c.line, c.time), c.price);
  }
}

TEST(Crossings, LineAlertOnTicks) {
  // A rising trend line from 1.1000 at t = 0 to 1.1100 at t = 1000: 0.00001 a second.
  const Drawing trend = MakeDrawing(DrawingKind::TrendLine, {Anchor{0, 1.1000}, Anchor{1000, 1.1100}});
  struct Tick {
    int64_t time;
    double bid;
    bool fires;
  };
  struct Case {
    const char* what;
    CrossDirection wanted;
    std::vector<Tick> ticks;
  };
  // The side is taken against the line's price at each tick's time. In the first case the bid
  // stays at 1.1050 while the line climbs from 1.1010 at t = 100 to 1.1060 at t = 600, which
  // leaves the bid below. In the last, t = 1500 has no price, so the next tick only sets the side.
  const Case cases[] = {
      {"a flat price is crossed by the rising line",
       kDown,
       {{100, 1.1050, false}, {400, 1.1050, false}, {600, 1.1050, true}, {800, 1.1050, false}}},
      {"up through the line, once",
       kUp,
       {{100, 1.1000, false}, {200, 1.1030, true}, {300, 1.1040, false}, {400, 1.1060, false}}},
      {"either way, back and forth",
       kEither,
       {{100, 1.1000, false}, {200, 1.1030, true}, {300, 1.1020, true}, {400, 1.1050, true}}},
      {"a touch is no crossing", kEither, {{100, 1.1000, false}, {500, 1.1050, false}, {600, 1.1050, false}}},
      {"after the line ends the side is forgotten",
       kEither,
       {{900, 1.1000, false}, {1500, 1.2000, false}, {1000, 1.2000, false}, {1000, 1.1000, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineAlert alert(c.wanted);
    for (const Tick& t : c.ticks) EXPECT_EQ(alert.OnTick(trend, t.time, t.bid), t.fires) << t.time;
  }
}

}  // namespace
}  // namespace fw::drawings
