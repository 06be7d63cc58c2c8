// Executed stops, take profits and pending orders found in the account pushes and the ticks
// after them: a described table of push and price sequences with the events each must give.
#include <gtest/gtest.h>

#include <ostream>

#include "support/SymbolFixtures.h"
#include "trading/TradeEvents.h"

namespace fw::trading {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// TradeEvent; inside the unnamed namespace below it would not be found, and a failure would not
// print the readable text.
void PrintTo(const TradeEvent& e, std::ostream* os) { *os << TradeEventText(e); }

namespace {

using core::TradeRecord;
using test::MakeTrade;
using Kind = TradeEventKind;

constexpr int32_t kAccount = 5001;

// An open trade as a push lists it: stops, the price it would close at now, digits.
TradeRecord Open(int32_t ticket, int16_t type, double open, double sl, double tp, double now, int digits = 4,
                 const char* symbol = "EURUSD") {
  // The volume is fixed at 10, which Event repeats so that the two compare equal. A stop loss or
  // take profit of 0 means the trade has no such level.
  TradeRecord t = MakeTrade(ticket, symbol, type, 10, open);
  t.SetI16(TradeRecord::kDigits, int16_t(digits));
  t.SetF64(TradeRecord::kStopLoss, sl);
  t.SetF64(TradeRecord::kTakeProfit, tp);
  t.SetF64(TradeRecord::kClosePrice, now);
  return t;
}

// One input to the detector. The test loop looks only at bid: above 0 the step is a tick,
// otherwise a push, so an empty list with bid 0 is a push in which every trade is gone. Push and
// Tick fill the fields by position, so their order matters.
struct Step {
  std::vector<TradeRecord> trades;  // a push of these, or
  double bid = 0, ask = 0;          // a tick of `symbol` when the list is empty and bid > 0
  int32_t account = kAccount;
  const char* symbol = "EURUSD";
};

Step Push(std::vector<TradeRecord> trades, int32_t account = kAccount) {
  return Step{std::move(trades), 0, 0, account};
}
Step Tick(double bid, double ask, const char* symbol = "EURUSD") { return Step{{}, bid, ask, kAccount, symbol}; }

// The price is the level that was hit for a stop loss or take profit, and the opening price of the
// new position for a filled order.
TradeEvent Event(Kind kind, int32_t ticket, int type, double price, int digits = 4, const char* symbol = "EURUSD") {
  return TradeEvent{kind, ticket, type, symbol, 10, digits, price};
}

// The expected events are those of all steps together, in the order they are raised.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<TradeEvent> expected;
};

TEST(TradeEventsTest, EventsFromPushesAndPrices) {
  // The last listed price, 1.1990, lies between the stop loss and the take profit, so the push
  // that drops the trade decides nothing and the next tick must. The sell below is the same with
  // its levels swapped.
  const TradeRecord buy = Open(1, 0, 1.2000, 1.1950, 1.2100, 1.1990);
  const TradeRecord sell = Open(2, 1, 1.2000, 1.2050, 1.1900, 1.2010);
  const TradeRecord buyLimit = Open(3, 2, 1.1980, 0, 0, 1.1990);
  // The same ticket with type 2 turned into type 0 is a filled buy limit. The event keeps the
  // pending type 2 but takes the price 1.1979 of the position.
  TradeRecord filled = Open(3, 0, 1.1979, 0, 0, 1.1985);
  // A buy is judged by the bid and a sell by the ask. The first tick of the symbol after a trade
  // vanishes settles it: at 1.1995 the buy counts as closed by hand, and a later tick at its stop
  // gives nothing. A level is reached within half a point: with four digits that is 0.00005, so a
  // bid of 1.19504 hits 1.1950 and 1.19506 does not. With two digits it is 0.005, so an ask of
  // 150.496 hits 150.50.
  const Case cases[] = {
      {"a buy gone, the next tick at its stop loss",
       {Push({buy}), Push({}), Tick(1.1950, 1.1952)},
       {Event(Kind::StopLoss, 1, 0, 1.1950)}},
      {"a buy gone, the next tick beyond its take profit",
       {Push({buy}), Push({}), Tick(1.2103, 1.2105)},
       {Event(Kind::TakeProfit, 1, 0, 1.2100)}},
      {"a sell closes at the ask: its stop loss",
       {Push({sell}), Push({}), Tick(1.2048, 1.2050)},
       {Event(Kind::StopLoss, 2, 1, 1.2050)}},
      {"a sell at its take profit",
       {Push({sell}), Push({}), Tick(1.1897, 1.1899)},
       {Event(Kind::TakeProfit, 2, 1, 1.1900)}},
      {"a buy is judged by the bid, not the ask", {Push({buy}), Push({}), Tick(1.2098, 1.2100)}, {}},
      {"a buy closed by hand between its levels",
       {Push({buy}), Push({}), Tick(1.1995, 1.1997), Tick(1.1950, 1.1952)},
       {}},
      {"another symbol's tick does not judge it",
       {Push({buy}), Push({}), Tick(1.1, 1.2, "GBPUSD"), Tick(1.1950, 1.1952)},
       {Event(Kind::StopLoss, 1, 0, 1.1950)}},
      {"the tick came before the push",
       {Push({buy}), Tick(1.1949, 1.1951), Push({})},
       {Event(Kind::StopLoss, 1, 0, 1.1950)}},
      {"the last listed price already at the level",
       {Push({Open(1, 0, 1.2, 1.1950, 0, 1.1950)}), Push({})},
       {Event(Kind::StopLoss, 1, 0, 1.1950)}},
      {"within half a point of the level",
       {Push({buy}), Push({}), Tick(1.19504, 1.19524)},
       {Event(Kind::StopLoss, 1, 0, 1.1950)}},
      {"more than half a point off", {Push({buy}), Push({}), Tick(1.19506, 1.19526)}, {}},
      {"two digits: the half point is 0.005",
       {Push({Open(7, 1, 150.00, 150.50, 0, 150.10, 2, "USDJPY")}), Push({}), Tick(150.48, 150.496, "USDJPY")},
       {Event(Kind::StopLoss, 7, 1, 150.50, 2, "USDJPY")}},
      {"a position without stops", {Push({Open(1, 0, 1.2, 0, 0, 1.1)}), Push({}), Tick(1.0, 1.0002)}, {}},
      {"a buy limit back as a buy", {Push({buyLimit}), Push({filled})}, {Event(Kind::PendingFilled, 3, 2, 1.1979)}},
      {"a pending order deleted", {Push({buyLimit}), Push({}), Tick(1.1980, 1.1982)}, {}},
      {"an account's first list is compared with nothing", {Push({buyLimit}, 6001), Push({filled})}, {}},
      {"another account's list", {Push({buy}), Push({}, 6001), Tick(1.1950, 1.1952)}, {}},
      {"listed again after a short push", {Push({buy}), Push({}), Push({buy}), Tick(1.1950, 1.1952)}, {}},
      {"one notice per event: gone, back, gone again",
       {Push({Open(1, 0, 1.2, 1.1950, 0, 1.1950)}), Push({}), Push({Open(1, 0, 1.2, 1.1950, 0, 1.1950)}), Push({})},
       {Event(Kind::StopLoss, 1, 0, 1.1950)}},
      {"a burst: both at once, each once",
       {Push({buy, sell, buyLimit}), Push({filled}), Tick(1.2100, 1.2102), Tick(1.2100, 1.2102)},
       {Event(Kind::PendingFilled, 3, 2, 1.1979), Event(Kind::TakeProfit, 1, 0, 1.2100),
        Event(Kind::StopLoss, 2, 1, 1.2050)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new detector for each case, since it remembers the last list, the vanished trades and the
    // events already given.
    TradeEventDetector detector;
    std::vector<TradeEvent> got;
    for (const Step& s : c.steps) {
      std::vector<TradeEvent> now;
      if (s.bid > 0) {
        const core::PriceUpdate u{0, s.symbol, s.bid, s.ask};
        now = detector.OnPrices(&u, 1);
      } else {
        now = detector.OnTrades(s.account, s.trades);
      }
      // Events are gathered over the steps, so a case checks which ones come and in what order,
      // not which step raised them.
      got.insert(got.end(), now.begin(), now.end());
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(TradeEventsTest, Texts) {
  // A volume of 10 is printed as 0.10, and the price is padded to the symbol's digits: 1.085 with
  // four digits becomes 1.0850.
  EXPECT_EQ(TradeEventText(Event(Kind::StopLoss, 1001, 0, 1.085)), "Stop loss: #1001 buy 0.10 EURUSD at 1.0850");
  EXPECT_EQ(TradeEventText(Event(Kind::TakeProfit, 12, 1, 150.5, 2, "USDJPY")),
            "Take profit: #12 sell 0.10 USDJPY at 150.50");
  // A filled order is named by its pending type, so type 5 reads "sell stop", not "sell".
  EXPECT_EQ(TradeEventText(Event(Kind::PendingFilled, 3, 5, 1.2)), "Order filled: #3 sell stop 0.10 EURUSD at 1.2000");
}

// What the detector keeps between pushes is bounded, however many positions vanish unjudged.
TEST(TradeEventsTest, VanishedPositionsAreBounded) {
  TradeEventDetector detector;
  std::vector<TradeRecord> many;
  many.reserve(TradeEventDetector::kMaxVanished + 10);
  // The last price of 1.1990 is away from the stop at 1.1950, so none of these trades can be
  // judged when they vanish, and all have to be remembered.
  for (int i = 0; i < int(TradeEventDetector::kMaxVanished) + 10; ++i)
    many.push_back(Open(i + 1, 0, 1.2, 1.1950, 0, 1.1990));
  detector.OnTrades(kAccount, many);
  // The empty push makes all of them vanish at once, ten more than the detector keeps.
  detector.OnTrades(kAccount, {});
  const core::PriceUpdate at{0, "EURUSD", 1.1950, 1.1952};
  // One tick at the stop judges everything still remembered. Tickets 1 to 10 were dropped, so the
  // first event is for ticket 11.
  const auto events = detector.OnPrices(&at, 1);
  ASSERT_EQ(events.size(), TradeEventDetector::kMaxVanished);
  EXPECT_EQ(events.front().ticket, 11) << "the oldest were forgotten first";
}

}  // namespace
}  // namespace fw::trading
