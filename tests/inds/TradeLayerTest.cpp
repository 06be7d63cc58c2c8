// Trading on the chart without a window: the lines of a symbol, the level a pointer grabs,
// rounding, the checks before sending, projected profit and the drag of a level.
#include "inds/TradeLayer.h"

#include "inds/ChartPainters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fw::inds {
namespace {

using core::TradeType;

TradeLine Line(int32_t ticket, TradeType type, double open, double sl = 0, double tp = 0) {
  TradeLine l;
  l.ticket = ticket;
  l.type = type;
  l.symbol = "EURUSD";
  l.openPrice = open;
  l.stopLoss = sl;
  l.takeProfit = tp;
  l.volume = 100;
  l.digits = 4;
  l.terms.mode = core::ProfitMode::Forex;
  l.terms.contractSize = 100000;
  return l;
}

// A position's label: ticket, type, lots, profit, then what the window adds (its trailing stop);
// a pending order's has no profit and no note.
TEST(TradeLayer, LabelsSayTheirNoteAfterTheProfit) {
  TradeLine buy = Line(7, TradeType::Buy, 1.2);
  buy.profit = 12.5;
  EXPECT_EQ(TradeLabelText(buy), "#7 buy 1.00 +12.50");
  buy.note = "trailing 20 pts (server)";
  EXPECT_EQ(TradeLabelText(buy), "#7 buy 1.00 +12.50, trailing 20 pts (server)");
  TradeLine limit = Line(8, TradeType::BuyLimit, 1.19);
  limit.note = "ignored";
  EXPECT_EQ(TradeLabelText(limit).find("ignored"), std::string::npos);
}

TEST(TradeLayer, LinesOfTheSymbolAreOrdersOnly) {
  TradeLine balance = Line(4, TradeType::Balance, 0);
  TradeLine other = Line(5, TradeType::Sell, 1.3);
  other.symbol = "GBPUSD";
  TradeLine lower = Line(6, TradeType::BuyLimit, 1.1);
  lower.symbol = "eurusd";
  const auto lines = TradeLinesOf({Line(3, TradeType::Buy, 1.2), balance, other, lower}, "EURUSD");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].ticket, 3);
  EXPECT_EQ(lines[1].ticket, 6);
}

// The row of a price and the price of a row agree: every row's middle price maps back onto it.
TEST(TradeLayer, PriceAtYIsTheInverseOfTheScale) {
  const PaneRect pane{0, 0, 300, 201};
  const PaneScale scale(pane, 1.1000, 1.3000);
  for (int32_t y = 1; y < 200; ++y) EXPECT_EQ(scale.Y(PriceAtY(pane, 1.1000, 1.3000, y)), y) << y;
}

TEST(TradeLayer, RoundsToTheSymbolsDigits) {
  struct Case {
    double price;
    int32_t digits;
    double rounded;
  } cases[] = {
      {1.234567, 4, 1.2346}, {1.23444, 4, 1.2344},
      {109.1249, 2, 109.12}, {109.125, 2, 109.13},          // half away from zero
      {1.5, 0, 2.0},         {1.23456789, 12, 1.23456789},  // digits beyond 8 are 8
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundToDigits(c.price, c.digits), c.rounded) << c.price;
}

// A pane of 201 rows over 1.1000 .. 1.3000: one row is 0.001.
TEST(TradeLayer, HitWithinTheTolerance) {
  const PaneScale scale({0, 0, 300, 201}, 1.1000, 1.3000);
  const std::vector<TradeLine> lines = {Line(7, TradeType::Buy, 1.2000, 1.1800, 1.2200),
                                        Line(8, TradeType::SellStop, 1.1500, 1.1600, 0),
                                        Line(9, TradeType::Sell, 1.2500, 1.2510, 0)};
  struct Case {
    const char* what;
    double at;  // pointer on the row of this price
    int32_t offset;
    std::optional<LevelHit> hit;
  } cases[] = {
      {"on the stop loss", 1.1800, 0, LevelHit{7, TradeLevel::StopLoss}},
      {"three rows off", 1.2200, 3, LevelHit{7, TradeLevel::TakeProfit}},
      {"four rows off", 1.2200, -4, std::nullopt},
      {"a pending price", 1.1500, -2, LevelHit{8, TradeLevel::Price}},
      {"a position's open line", 1.2000, 1, LevelHit{7, TradeLevel::Price}},
      // 1.2510 is a row above 1.2500: one row from each, the stop loss wins.
      {"stop loss beside an open line", 1.2505, 0, LevelHit{9, TradeLevel::StopLoss}},
      {"nothing near", 1.2800, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(HitTradeLevel(lines, scale, scale.Y(c.at) + c.offset, 3), c.hit) << c.what;
  // Off the pane: never.
  EXPECT_FALSE(HitTradeLevel({Line(1, TradeType::Buy, 1.4000)}, scale, 0, 3));
}

TEST(TradeLayer, ChecksBeforeSending) {
  // bid 1.2000, ask 1.2002
  struct Case {
    TradeType type;
    double price, sl, tp;
    const char* reason;  // empty: may be sent
  } cases[] = {
      {TradeType::Buy, 1.1900, 1.1950, 1.2100, ""},
      {TradeType::Buy, 1.1900, 1.2000, 0, "The stop loss must be below the bid."},
      {TradeType::Buy, 1.1900, 0, 1.1990, "The take profit must be above the bid."},
      {TradeType::Sell, 1.2100, 1.2050, 1.1900, ""},
      {TradeType::Sell, 1.2100, 1.2001, 0, "The stop loss must be above the ask."},
      {TradeType::Sell, 1.2100, 0, 1.2010, "The take profit must be below the ask."},
      {TradeType::BuyLimit, 1.1900, 1.1800, 1.2100, ""},
      {TradeType::BuyLimit, 1.2002, 0, 0, "A buy limit must be below the ask."},
      {TradeType::BuyLimit, 1.1900, 1.1950, 0, "The stop loss must be below the order's price."},
      {TradeType::SellLimit, 1.2000, 0, 0, "A sell limit must be above the bid."},
      {TradeType::BuyStop, 1.2002, 0, 0, "A buy stop must be above the ask."},
      {TradeType::SellStop, 1.1900, 1.1950, 1.1800, ""},
      {TradeType::SellStop, 1.1900, 0, 1.1950, "The take profit must be below the order's price."},
      {TradeType::SellStop, 1.2000, 0, 0, "A sell stop must be below the bid."},
      {TradeType::Buy, 1.1900, -1, 0, "Invalid price."},
      {TradeType::Balance, 1.1900, 0, 0, "Not an order."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckTradeLevels(c.type, c.price, c.sl, c.tp, 1.2000, 1.2002), c.reason)
        << core::TradeTypeName(c.type, true) << " " << c.price << " " << c.sl << " " << c.tp;
}

// bid 1.2000, ask 1.2002: below the bid a buy limit or sell stop, above the ask a sell limit or a
// buy stop, between the two the limits.
TEST(TradeLayer, PendingKindsValidAtAPrice) {
  using V = std::vector<TradeType>;
  EXPECT_EQ(PendingKindsAt(1.1990, 1.2000, 1.2002), (V{TradeType::BuyLimit, TradeType::SellStop}));
  EXPECT_EQ(PendingKindsAt(1.2010, 1.2000, 1.2002), (V{TradeType::SellLimit, TradeType::BuyStop}));
  EXPECT_EQ(PendingKindsAt(1.2001, 1.2000, 1.2002), (V{TradeType::BuyLimit, TradeType::SellLimit}));
  EXPECT_EQ(PendingKindsAt(1.2000, 1.2000, 1.2002), (V{TradeType::BuyLimit}));
  EXPECT_TRUE(PendingKindsAt(1.2, 0, 0).empty());  // no prices yet
}

// One lot of EURUSD (100 000 euros quoted in dollars): a point is 10 dollars.
TEST(TradeLayer, ProjectedProfitAtAPrice) {
  const core::PriceLookup none = [](const std::string&, bool) { return std::nullopt; };
  EXPECT_NEAR(ProjectedProfit(Line(1, TradeType::Buy, 1.2000), 1.1990, none), -100.0, 1e-6);
  EXPECT_NEAR(ProjectedProfit(Line(1, TradeType::Sell, 1.2000), 1.1990, none), 100.0, 1e-6);
  // A pending sell stop, filled at its price and closed 25 points lower.
  EXPECT_NEAR(ProjectedProfit(Line(1, TradeType::SellStop, 1.1500), 1.1475, none), 250.0, 1e-6);
}

TEST(TradeDragTest, ADragOfTheStopLossSendsOneRoundedModify) {
  TradeDrag drag;
  const TradeLine buy = Line(7, TradeType::Buy, 1.2000, 1.1900, 1.2200);
  ASSERT_EQ(drag.Begin(buy, TradeLevel::StopLoss), "");
  drag.Move(1.19004);
  drag.Move(1.190061);
  ASSERT_EQ(drag.Ghosts().size(), 1u);
  EXPECT_DOUBLE_EQ(drag.Ghosts()[0].price, 1.1901);
  EXPECT_FALSE(drag.Ghosts()[0].waiting);
  const auto release = drag.End(1.2000, 1.2002);
  ASSERT_TRUE(release.send);
  EXPECT_EQ(release.send->ticket, 7);
  EXPECT_DOUBLE_EQ(release.send->price, 1.2000);
  EXPECT_DOUBLE_EQ(release.send->stopLoss, 1.1901);
  EXPECT_DOUBLE_EQ(release.send->takeProfit, 1.2200);
  // The ghost stays while the change waits, and a second drag of the order is refused.
  ASSERT_EQ(drag.Ghosts().size(), 1u);
  EXPECT_TRUE(drag.Ghosts()[0].waiting);
  EXPECT_EQ(drag.Begin(buy, TradeLevel::TakeProfit), "Order #7: the last change is still waiting for the server.");
  EXPECT_FALSE(drag.Dragging());
  // Accepted: the ghost goes once the table shows the new level, not before.
  drag.Answered(7, true);
  drag.LinesChanged({buy});
  EXPECT_EQ(drag.Ghosts().size(), 1u);
  TradeLine moved = buy;
  moved.stopLoss = 1.1901;
  drag.LinesChanged({moved});
  EXPECT_TRUE(drag.Ghosts().empty());
  EXPECT_EQ(drag.Begin(moved, TradeLevel::TakeProfit), "");
}

TEST(TradeDragTest, RefusedBeforeSendingOrByTheServerLeavesTheLine) {
  TradeDrag drag;
  const TradeLine buy = Line(7, TradeType::Buy, 1.2000, 1.1900, 0);
  ASSERT_EQ(drag.Begin(buy, TradeLevel::StopLoss), "");
  drag.Move(1.2050);  // above the bid
  auto release = drag.End(1.2000, 1.2002);
  EXPECT_FALSE(release.send);
  EXPECT_EQ(release.refused, "The stop loss must be below the bid.");
  EXPECT_TRUE(drag.Ghosts().empty());

  ASSERT_EQ(drag.Begin(buy, TradeLevel::StopLoss), "");
  drag.Move(1.1950);
  release = drag.End(1.2000, 1.2002);
  ASSERT_TRUE(release.send);
  drag.Answered(7, false);
  EXPECT_TRUE(drag.Ghosts().empty());
  EXPECT_FALSE(drag.Waiting(7));
}

TEST(TradeDragTest, CancelAndNoMoveSendNothing) {
  TradeDrag drag;
  const TradeLine order = Line(8, TradeType::BuyLimit, 1.1500);
  ASSERT_EQ(drag.Begin(order, TradeLevel::Price), "");
  drag.Move(1.1400);
  drag.Cancel();
  EXPECT_FALSE(drag.End(1.2, 1.2002).send);
  EXPECT_TRUE(drag.Ghosts().empty());
  // A press and release without a move, or back to where it was.
  ASSERT_EQ(drag.Begin(order, TradeLevel::Price), "");
  EXPECT_FALSE(drag.End(1.2, 1.2002).send);
  ASSERT_EQ(drag.Begin(order, TradeLevel::Price), "");
  drag.Move(1.15001);
  EXPECT_FALSE(drag.End(1.2, 1.2002).send);
}

TEST(TradeDragTest, APendingOrdersPriceMoves) {
  TradeDrag drag;
  ASSERT_EQ(drag.Begin(Line(8, TradeType::BuyLimit, 1.1500, 1.1400), TradeLevel::Price), "");
  drag.Move(1.16);
  const auto release = drag.End(1.2, 1.2002);
  ASSERT_TRUE(release.send);
  EXPECT_DOUBLE_EQ(release.send->price, 1.16);
  EXPECT_DOUBLE_EQ(release.send->stopLoss, 1.14);
}

// From a position's open line: outward on the losing side makes the stop loss, on the winning side
// the take profit; a side that has its level already makes nothing.
TEST(TradeDragTest, TheOpenLineCreatesAMissingLevel) {
  struct Case {
    TradeType type;
    double sl, tp, to;
    std::optional<TradeLevel> made;
  } cases[] = {
      {TradeType::Buy, 0, 0, 1.1950, TradeLevel::StopLoss},
      {TradeType::Buy, 0, 0, 1.2050, TradeLevel::TakeProfit},
      {TradeType::Sell, 0, 0, 1.2050, TradeLevel::StopLoss},
      {TradeType::Sell, 0, 0, 1.1950, TradeLevel::TakeProfit},
      {TradeType::Buy, 1.1900, 0, 1.1950, std::nullopt},
      {TradeType::Buy, 1.1900, 0, 1.2050, TradeLevel::TakeProfit},
  };
  for (const Case& c : cases) {
    TradeDrag drag;
    // The market sits at the opening: the new level is on its right side.
    ASSERT_EQ(drag.Begin(Line(3, c.type, 1.2000, c.sl, c.tp), TradeLevel::Price), "");
    drag.Move(c.to);
    const auto ghosts = drag.Ghosts();
    const auto release = drag.End(1.2000, 1.2000);
    if (!c.made) {
      EXPECT_TRUE(ghosts.empty());
      EXPECT_FALSE(release.send);
      continue;
    }
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts[0].level, *c.made);
    ASSERT_TRUE(release.send);
    EXPECT_DOUBLE_EQ(*c.made == TradeLevel::StopLoss ? release.send->stopLoss : release.send->takeProfit, c.to);
  }
  TradeDrag full;
  EXPECT_EQ(full.Begin(Line(3, TradeType::Buy, 1.2, 1.19, 1.21), TradeLevel::Price),
            "Order #3 has its stop loss and take profit already.");
}

TEST(TradeDragTest, AnOrderClosedDuringTheDragEndsIt) {
  TradeDrag drag;
  const TradeLine buy = Line(7, TradeType::Buy, 1.2000, 1.1900);
  ASSERT_EQ(drag.Begin(buy, TradeLevel::StopLoss), "");
  drag.Move(1.1950);
  EXPECT_FALSE(drag.LinesChanged({buy}));
  EXPECT_TRUE(drag.LinesChanged({}));
  EXPECT_FALSE(drag.Dragging());
  EXPECT_FALSE(drag.End(1.2, 1.2002).send);
}

}  // namespace
}  // namespace fw::inds
