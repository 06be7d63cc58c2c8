// The trading logic on its own: a market whose prices the test sets, a fixed clock and the
// engine's answers, balances and history checked against values worked out by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "Accounts.h"
#include "MailAndNews.h"
#include "Orders.h"
#include "Server.h"
#include "Sql.h"
#include "TradeEngine.h"
#include "core/Md5.h"
#include "TestDatabase.h"

namespace fw::link {
// A failed comparison names the code as the journal does.
void PrintTo(Result r, std::ostream* os) { *os << Code(r) << " (" << ResultText(r) << ")"; }
}  // namespace fw::link

namespace fw::server {
namespace {

using link::Result;

// 2026-03-18, a Wednesday, 12:00 UTC.
constexpr int64_t kNow = 1773835200;
constexpr int32_t kAccount = 9001;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

SymbolInfo Forex(const char* name, int mode, int digits, double price) {
  SymbolInfo s;
  s.name = name;
  s.executionMode = core::ExecutionMode(mode);
  s.digits = digits;
  s.price = price;
  s.spread = 2 * std::pow(10.0, -digits);
  return s;
}

// One symbol per execution mode, one closed to trading, the yen rate for conversions, and gold
// as a CFD of 100 ounces.
std::vector<SymbolInfo> Symbols() {
  std::vector<SymbolInfo> out = {Forex("EURUSD", 1, 4, 1.1), Forex("GBPJPY", 0, 2, 190), Forex("AUDJPY", 2, 2, 95),
                                 Forex("USDJPY", 2, 2, 150), Forex("USDX", 1, 2, 100)};
  out[4].tradeAllowed = 0;
  SymbolInfo gold = Forex("XAUUSD", 2, 2, 2000);
  gold.profitMode = core::ProfitMode::Cfd;
  gold.contractSize = 100;
  out.push_back(gold);
  return out;
}

// Every case runs on both databases.
class TradeEngineTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base_.ok()) << base_.error();
    std::string error;
    db_ = AccountDb::Open(base_.place(), &error);
    ASSERT_TRUE(db_) << error;
    Account a;
    a.number = kAccount;
    a.key = core::Md5::Of("pw");
    a.leverage = 100;
    ASSERT_EQ(OpenAccount(*db_, a, 10000, kNow - 3600), kAccount);
    market_ = std::make_unique<Market>(Symbols(), 1, kNow - 60, 1);
    SetQuote("EURUSD", 1.1000, 1.1002);
    SetQuote("GBPJPY", 190.00, 190.02);
    SetQuote("AUDJPY", 95.00, 95.02);
    SetQuote("USDJPY", 150.00, 150.02);
    SetQuote("XAUUSD", 2000.00, 2000.50);
    engine_ = std::make_unique<TradeEngine>(*db_, *market_);
  }

  size_t Index(const char* name) { return market_->FindByName(name).value(); }
  void SetQuote(const char* name, double bid, double ask) { market_->SetQuote(Index(name), bid, ask, kNow); }

  Result Open(const char* symbol, int type, int32_t volume, double price, double sl = 0, double tp = 0) {
    return engine_->OpenOrder(kAccount, MakeOrder(symbol, type, volume, price, sl, tp), true, kNow).code;
  }
  // The ticket of the newest open trade.
  int32_t Last() {
    auto trades = engine_->State(kAccount).trades;
    return trades.empty() ? 0 : trades.back().Ticket();
  }
  double Balance() { return db_->Find(kAccount)->balance; }
  std::vector<core::TradeRecord> OpenTrades() { return engine_->State(kAccount).trades; }
  // The newest record of the history (closed trades, deleted orders, balance operations).
  core::TradeRecord LastClosed() {
    auto closed = engine_->ClosedTrades(kAccount, 0, kNow);
    return closed.empty() ? core::TradeRecord() : closed.back();
  }
  std::set<int32_t> Move(const char* name, double bid, double ask) {
    SetQuote(name, bid, ask);
    return engine_->OnPrices({Index(name)}, kNow);
  }

  TestDatabase base_{GetParam()};
  std::unique_ptr<AccountDb> db_;
  std::unique_ptr<Market> market_;
  std::unique_ptr<TradeEngine> engine_;
};

TEST_P(TradeEngineTest, PricesThatAreNotFiniteAreInvalidParameters) {
  ASSERT_EQ(Open("AUDJPY", 0, 100, 0), Result::Ok);
  int32_t position = Last();
  ASSERT_EQ(Open("EURUSD", 2, 100, 1.0900), Result::Ok);
  int32_t pending = Last();
  struct Case {
    const char* what;
    Result code;
  } cases[] = {
      {"open at NaN", Open("EURUSD", 0, 100, kNaN)},
      {"open with an infinite stop loss", Open("AUDJPY", 0, 100, 0, kInf)},
      {"open with a NaN take profit", Open("AUDJPY", 1, 100, 0, 0, kNaN)},
      {"pending at infinity", Open("EURUSD", 4, 100, kInf)},
      {"close at NaN", engine_->CloseOrder(kAccount, position, kNaN, 100, kNow).code},
      {"close at minus infinity", engine_->CloseOrder(kAccount, position, -kInf, 100, kNow).code},
      {"modify to a NaN price", engine_->ModifyOrder(kAccount, pending, kNaN, 0, 0)},
      {"modify to an infinite stop", engine_->ModifyOrder(kAccount, position, 0, kInf, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, Result::InvalidParameters) << c.what;
  // Nothing was executed: the position is whole and the balance untouched.
  auto trades = engine_->State(kAccount).trades;
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_EQ(trades[0].Volume(), 100);
  EXPECT_EQ(trades[1].OpenPrice(), 1.0900);
  EXPECT_EQ(Balance(), 10000);
}

TEST_P(TradeEngineTest, AnOrderBeyondTheOpenTradeLimitIsRefused) {
  for (int k = 0; k < 4096; ++k) ASSERT_EQ(Open("EURUSD", 2, 1, 1.0500), Result::Ok) << k;
  // 18 ("not enough rights"): the terminal shows "Operation failed." for it.
  EXPECT_EQ(Open("EURUSD", 2, 1, 1.0500), Result::NotEnoughRights);
  EXPECT_EQ(Open("AUDJPY", 0, 1, 0), Result::NotEnoughRights);
  EXPECT_EQ(engine_->State(kAccount).trades.size(), 4096u);
  // Room again once one goes.
  ASSERT_EQ(engine_->DeleteOrder(kAccount, Last(), kNow), Result::Ok);
  EXPECT_EQ(Open("AUDJPY", 0, 1, 0), Result::Ok);
}

// Prices of the fixture: EURUSD 1.1000/1.1002 (instant), GBPJPY 190.00/190.02 (request),
// AUDJPY 95.00/95.02 and USDJPY 150.00/150.02 and XAUUSD 2000.00/2000.50 (market); USDX not tradable.
TEST_P(TradeEngineTest, EachExecutionModeFillsOrRefusesAsItShould) {
  struct Case {
    const char* what;
    const char* symbol;
    int type;
    double price;
    Result code;
    double filled;  // the open price when code is 0
  } cases[] = {
      {"instant buy at the ask", "EURUSD", 0, 1.1002, Result::Ok, 1.1002},
      {"instant buy 3 points off fills at the ask", "EURUSD", 0, 1.1005, Result::Ok, 1.1002},
      {"instant buy 4 points off is requoted", "EURUSD", 0, 1.1006, Result::Requote, 0},
      {"instant sell at the bid", "EURUSD", 1, 1.1000, Result::Ok, 1.1000},
      {"request execution without a granted price", "GBPJPY", 0, 190.02, Result::OffQuotes, 0},
      {"market buy at price 0", "AUDJPY", 0, 0, Result::Ok, 95.02},
      {"market sell at any price", "AUDJPY", 1, 12.34, Result::Ok, 95.00},
  };
  for (const auto& c : cases) {
    auto answer = engine_->OpenOrder(kAccount, MakeOrder(c.symbol, c.type, 100, c.price), true, kNow);
    EXPECT_EQ(answer.code, c.code) << c.what;
    if (c.code == Result::Requote) {
      EXPECT_EQ(answer.prices, (link::Requote{1.1000, 1.1002})) << c.what;
    }
    if (c.code == Result::Ok) {
      EXPECT_EQ(OpenTrades().back().OpenPrice(), c.filled) << c.what;
    }
  }

  // Request execution: the granted price holds for 6 s, for one order, even when the market moved.
  auto grant = engine_->RequestPrices(kAccount, "GBPJPY", 100, kNow);
  ASSERT_EQ(grant.code, Result::Ok);
  EXPECT_EQ(grant.prices, (link::Requote{190.00, 190.02}));
  SetQuote("GBPJPY", 190.10, 190.12);
  EXPECT_EQ(engine_->OpenOrder(kAccount, MakeOrder("GBPJPY", 0, 100, 190.12), true, kNow).code, Result::Requote);
  EXPECT_EQ(engine_->OpenOrder(kAccount, MakeOrder("GBPJPY", 0, 100, 190.02), true, kNow + 6).code, Result::Ok);
  EXPECT_EQ(OpenTrades().back().OpenPrice(), 190.02);
  EXPECT_EQ(engine_->OpenOrder(kAccount, MakeOrder("GBPJPY", 0, 100, 190.02), true, kNow + 6).code, Result::OffQuotes);
  ASSERT_EQ(engine_->RequestPrices(kAccount, "GBPJPY", 100, kNow).code, Result::Ok);
  EXPECT_EQ(engine_->OpenOrder(kAccount, MakeOrder("GBPJPY", 1, 100, 190.10), true, kNow + 7).code,
            Result::OffQuotes);  // expired
}

TEST_P(TradeEngineTest, RefusalsCarryTheirCodes) {
  struct Case {
    const char* what;
    link::OrderRequest order;
    int64_t now;
    Result code;
  } cases[] = {
      {"unknown symbol", MakeOrder("NOSUCH", 0, 100, 0), kNow, Result::InvalidParameters},
      {"unknown type", MakeOrder("AUDJPY", 6, 100, 0), kNow, Result::InvalidParameters},
      {"trade disabled", MakeOrder("USDX", 0, 100, 0), kNow, Result::TradeDisabled},
      {"Saturday", MakeOrder("AUDJPY", 0, 100, 0), kNow + 3 * 86400, Result::MarketClosed},
      {"no volume", MakeOrder("AUDJPY", 0, 0, 0), kNow, Result::InvalidVolume},
      {"over 100 lots", MakeOrder("AUDJPY", 0, 10001, 0), kNow, Result::InvalidVolume},
      {"negative price", MakeOrder("EURUSD", 0, 100, -1.1002), kNow, Result::InvalidPrices},
      {"buy limit above the ask", MakeOrder("EURUSD", 2, 100, 1.1003), kNow, Result::InvalidPrices},
      {"sell limit below the bid", MakeOrder("EURUSD", 3, 100, 1.0999), kNow, Result::InvalidPrices},
      {"buy stop below the ask", MakeOrder("EURUSD", 4, 100, 1.1001), kNow, Result::InvalidPrices},
      {"sell stop above the bid", MakeOrder("EURUSD", 5, 100, 1.1001), kNow, Result::InvalidPrices},
      {"buy with its stop loss at the bid", MakeOrder("AUDJPY", 0, 100, 0, 95.00), kNow, Result::InvalidStops},
      {"buy with its take profit below the bid", MakeOrder("AUDJPY", 0, 100, 0, 0, 94.99), kNow, Result::InvalidStops},
      {"sell with its stop loss at the ask", MakeOrder("AUDJPY", 1, 100, 0, 95.02), kNow, Result::InvalidStops},
      {"buy limit with its stop above its price", MakeOrder("EURUSD", 2, 100, 1.0900, 1.0950), kNow,
       Result::InvalidStops},
      // Gold on 100:1 takes 2000.50 x 100 oz / 100 = 2000.50 a lot: five lots need 10002.50.
      {"not enough money", MakeOrder("XAUUSD", 0, 500, 0), kNow, Result::NotEnoughMoney},
  };
  for (const auto& c : cases) EXPECT_EQ(engine_->OpenOrder(kAccount, c.order, true, c.now).code, c.code) << c.what;
  EXPECT_EQ(engine_->OpenOrder(kAccount, MakeOrder("AUDJPY", 0, 100, 0), false, kNow).code, Result::InvalidParameters)
      << "checksum";
  EXPECT_TRUE(OpenTrades().empty());
  EXPECT_EQ(engine_->OpenOrder(kAccount, MakeOrder("XAUUSD", 0, 400, 0), true, kNow).code, Result::Ok);
  EXPECT_DOUBLE_EQ(engine_->State(kAccount).margin, 8002.0);
}

// Margin per lot on 100:1: a forex pair takes its base currency's worth in dollars (EUR at the
// EURUSD bid; a base without a dollar rate counts one to one), a CFD its open price x contract.
TEST_P(TradeEngineTest, MarginFollowsTheBaseCurrencyOrThePrice) {
  struct Case {
    const char* symbol;
    double price;
    double margin;
  } cases[] = {{"EURUSD", 1.1002, 1100.0}, {"USDJPY", 0, 1000.0}, {"GBPJPY", 190.02, 1000.0}, {"XAUUSD", 0, 2000.5}};
  ASSERT_EQ(engine_->RequestPrices(kAccount, "GBPJPY", 100, kNow).code, Result::Ok);  // request execution
  double total = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(Open(c.symbol, 0, 100, c.price), Result::Ok) << c.symbol;
    total += c.margin;
    EXPECT_NEAR(engine_->State(kAccount).margin, total, 1e-6) << c.symbol;
  }
}

// Profits in dollars: a dollar-quoted pair by points x contract, a yen-quoted one converted at the
// USDJPY rate (the ask for a sell), a CFD by price x contract; each lands in the balance.
TEST_P(TradeEngineTest, ClosingRealisesTheProfitIntoTheBalance) {
  ASSERT_EQ(Open("EURUSD", 0, 100, 1.1002), Result::Ok);
  int32_t eur = Last();
  ASSERT_EQ(Open("AUDJPY", 1, 100, 0), Result::Ok);
  int32_t aud = Last();
  ASSERT_EQ(Open("XAUUSD", 0, 100, 0), Result::Ok);
  int32_t gold = Last();
  SetQuote("EURUSD", 1.1052, 1.1054);
  SetQuote("AUDJPY", 94.00, 94.02);
  SetQuote("XAUUSD", 2010.00, 2010.50);
  struct Case {
    int32_t ticket;
    double price;
    double profit;
  } cases[] = {
      {eur, 1.1052, 500.0},                         // (1.1052 - 1.1002) x 100000
      {aud, 0, (95.00 - 94.02) * 100000 / 150.02},  // 653.25
      {gold, 0, (2010.00 - 2000.50) * 100},         // 950
  };
  double balance = 10000;
  for (const auto& c : cases) {
    ASSERT_EQ(engine_->CloseOrder(kAccount, c.ticket, c.price, 100, kNow).code, Result::Ok) << c.ticket;
    balance += c.profit;
    EXPECT_NEAR(LastClosed().Profit(), c.profit, 1e-6) << c.ticket;
    EXPECT_NEAR(Balance(), balance, 1e-6) << c.ticket;
  }
  EXPECT_TRUE(OpenTrades().empty());
}

TEST_P(TradeEngineTest, PartialCloseKeepsTheRestUnderTheSameTicket) {
  ASSERT_EQ(Open("EURUSD", 0, 100, 1.1002), Result::Ok);
  int32_t ticket = Last();
  SetQuote("EURUSD", 1.1052, 1.1054);
  EXPECT_EQ(engine_->CloseOrder(kAccount, ticket, 1.1052, 101, kNow).code, Result::InvalidVolume);
  EXPECT_EQ(engine_->CloseOrder(kAccount, ticket, 1.1052, 0, kNow).code, Result::InvalidVolume);
  ASSERT_EQ(engine_->CloseOrder(kAccount, ticket, 1.1052, 40, kNow).code, Result::Ok);
  auto open = OpenTrades();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].Ticket(), ticket);
  EXPECT_EQ(open[0].Volume(), 60);
  auto closed = LastClosed();
  EXPECT_NE(closed.Ticket(), ticket);
  EXPECT_EQ(closed.Volume(), 40);
  EXPECT_NEAR(closed.Profit(), 200.0, 1e-6);
  EXPECT_NEAR(Balance(), 10200.0, 1e-6);
  // The rest survives a restart as it is.
  TradeEngine reloaded(*db_, *market_);
  ASSERT_EQ(reloaded.State(kAccount).trades.size(), 1u);
  EXPECT_EQ(reloaded.State(kAccount).trades[0].Volume(), 60);
}

// Close-by: both close at the sell's opening price, the larger keeps its rest.
TEST_P(TradeEngineTest, CloseByClosesBothAtTheSellOpeningPrice) {
  ASSERT_EQ(Open("EURUSD", 0, 100, 1.1002), Result::Ok);
  int32_t buy = Last();
  ASSERT_EQ(Open("EURUSD", 1, 30, 1.1000), Result::Ok);
  int32_t sell = Last();
  ASSERT_EQ(Open("AUDJPY", 1, 30, 0), Result::Ok);
  int32_t other = Last();
  struct Case {
    const char* what;
    int32_t a, b;
    Result code;
  } refusals[] = {{"itself", buy, buy, Result::InvalidParameters},
                  {"another symbol", buy, other, Result::InvalidParameters},
                  {"no such ticket", buy, 999999, Result::InvalidParameters}};
  for (const auto& c : refusals) EXPECT_EQ(engine_->CloseBy(kAccount, c.a, c.b, kNow), c.code) << c.what;
  ASSERT_EQ(engine_->CloseBy(kAccount, buy, sell, kNow), Result::Ok);
  auto closed = engine_->ClosedTrades(kAccount, 0, kNow);
  ASSERT_GE(closed.size(), 2u);
  double profits = 0;
  for (size_t k = closed.size() - 2; k < closed.size(); ++k) {
    EXPECT_EQ(closed[k].ClosePrice(), 1.1000);
    EXPECT_EQ(closed[k].Volume(), 30);
    EXPECT_EQ(closed[k].Comment().rfind("close by #", 0), 0u) << closed[k].Comment();
    profits += closed[k].Profit();
  }
  EXPECT_NEAR(profits, -6.0, 1e-6);  // (1.1000 - 1.1002) x 100000 x 0.30; the sell gains 0
  EXPECT_NEAR(Balance(), 9994.0, 1e-6);
  auto open = OpenTrades();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].Ticket(), buy);
  EXPECT_EQ(open[0].Volume(), 70);
}

// Each pending type stays put one point short of its price and becomes a position at its price.
TEST_P(TradeEngineTest, PendingOrdersTriggerAtTheirPrice) {
  struct Case {
    int type;
    double price;
    double shortBid, hitBid;  // asks are 2 points above
    int becomes;
  } cases[] = {
      {2, 1.0950, 1.0949, 1.0948, 0},  // buy limit: ask 1.0951, then 1.0950
      {3, 1.1050, 1.1049, 1.1050, 1},  // sell limit: bid reaches it
      {4, 1.1050, 1.1047, 1.1048, 0},  // buy stop: ask 1.1049, then 1.1050
      {5, 1.0950, 1.0951, 1.0950, 1},  // sell stop: bid falls to it
  };
  for (const auto& c : cases) {
    SetQuote("EURUSD", 1.1000, 1.1002);
    ASSERT_EQ(Open("EURUSD", c.type, 100, c.price), Result::Ok) << c.type;
    int32_t ticket = Last();
    EXPECT_TRUE(Move("EURUSD", c.shortBid, c.shortBid + 0.0002).empty()) << c.type;
    EXPECT_EQ(OpenTrades().back().Type(), c.type);
    EXPECT_EQ(Move("EURUSD", c.hitBid, c.hitBid + 0.0002), std::set<int32_t>{kAccount}) << c.type;
    auto t = OpenTrades().back();
    EXPECT_EQ(t.Ticket(), ticket);
    EXPECT_EQ(t.Type(), c.becomes) << c.type;
    EXPECT_EQ(t.OpenPrice(), c.price) << c.type;
    // A pending order can also be deleted, a position cannot.
    EXPECT_EQ(engine_->DeleteOrder(kAccount, ticket, kNow), Result::InvalidParameters);
  }
  ASSERT_EQ(Open("EURUSD", 2, 100, 1.0500), Result::Ok);
  EXPECT_EQ(engine_->DeleteOrder(kAccount, Last(), kNow), Result::Ok);
  EXPECT_EQ(LastClosed().Comment(), "deleted");
}

// Stops close positions at the price that reached them, with "[sl]" or "[tp]".
TEST_P(TradeEngineTest, StopLossAndTakeProfitClosePositions) {
  struct Case {
    int type;
    double sl, tp;
    double bid;  // the move; asks 2 points above
    const char* comment;
    double profit;
  } cases[] = {
      {0, 1.0950, 1.1100, 1.0950, "[sl]", (1.0950 - 1.1002) * 100000},
      {0, 1.0950, 1.1100, 1.1100, "[tp]", (1.1100 - 1.1002) * 100000},
      {1, 1.1050, 1.0900, 1.1048, "[sl]", (1.1000 - 1.1050) * 100000},  // ask 1.1050
      {1, 1.1050, 1.0900, 1.0898, "[tp]", (1.1000 - 1.0900) * 100000},  // ask 1.0900
  };
  double balance = 10000;
  for (const auto& c : cases) {
    SetQuote("EURUSD", 1.1000, 1.1002);
    ASSERT_EQ(Open("EURUSD", c.type, 100, c.type == 0 ? 1.1002 : 1.1000, c.sl, c.tp), Result::Ok);
    EXPECT_TRUE(Move("EURUSD", 1.1010, 1.1012).empty());
    EXPECT_EQ(Move("EURUSD", c.bid, c.bid + 0.0002), std::set<int32_t>{kAccount}) << c.comment;
    EXPECT_TRUE(OpenTrades().empty());
    auto closed = LastClosed();
    EXPECT_EQ(closed.Comment(), c.comment);
    EXPECT_NEAR(closed.Profit(), c.profit, 1e-6) << c.comment;
    balance += c.profit;
    EXPECT_NEAR(Balance(), balance, 1e-6);
  }
}

TEST_P(TradeEngineTest, ModifyMovesPendingPricesAndStops) {
  ASSERT_EQ(Open("EURUSD", 2, 100, 1.0900), Result::Ok);
  int32_t pending = Last();
  ASSERT_EQ(Open("AUDJPY", 0, 100, 0), Result::Ok);
  int32_t position = Last();
  struct Case {
    const char* what;
    int32_t ticket;
    double price, sl, tp;
    Result code;
  } cases[] = {
      {"pending to a new price with stops", pending, 1.0800, 1.0700, 1.0900, Result::Ok},
      {"pending above the ask", pending, 1.1003, 0, 0, Result::InvalidPrices},
      {"pending stop above its price", pending, 1.0800, 1.0850, 0, Result::InvalidStops},
      {"position stops", position, 0, 94.00, 96.00, Result::Ok},
      {"position stop above the bid", position, 0, 95.01, 0, Result::InvalidStops},
      {"unknown ticket", 999999, 1.0800, 0, 0, Result::InvalidParameters},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine_->ModifyOrder(kAccount, c.ticket, c.price, c.sl, c.tp), c.code) << c.what;
  auto open = OpenTrades();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].OpenPrice(), 1.0800);
  EXPECT_EQ(open[0].StopLoss(), 1.0700);
  EXPECT_EQ(open[1].StopLoss(), 94.00);
  EXPECT_EQ(open[1].TakeProfit(), 96.00);
}

// EURUSD with a stop level of 50 points (0.0050) at bid 1.1000 / ask 1.1002: a position's levels
// keep that far from its closing price, a pending order's from its own price.
TEST_P(TradeEngineTest, AStopLevelKeepsLevelsThatFarAway) {
  std::vector<SymbolInfo> symbols = Symbols();
  symbols[0].stopLevel = 50;
  engine_.reset();
  market_ = std::make_unique<Market>(symbols, 1, kNow - 60, 1);
  SetQuote("EURUSD", 1.1000, 1.1002);
  engine_ = std::make_unique<TradeEngine>(*db_, *market_);
  ASSERT_EQ(Open("EURUSD", 0, 100, 1.1002), Result::Ok);
  const int32_t buy = Last();
  ASSERT_EQ(Open("EURUSD", 2, 100, 1.0900), Result::Ok);
  const int32_t limit = Last();
  struct Case {
    const char* what;
    int32_t ticket;
    double price, sl, tp;
    Result code;
  } cases[] = {
      {"stop loss 50 points under the bid", buy, 0, 1.0950, 0, Result::Ok},
      {"stop loss 49 points under the bid", buy, 0, 1.0951, 0, Result::InvalidStops},
      {"take profit 50 points over the bid", buy, 0, 1.0950, 1.1050, Result::Ok},
      {"take profit 10 points over the bid", buy, 0, 1.0950, 1.1010, Result::InvalidStops},
      {"pending stop 50 points under its price", limit, 1.0900, 1.0850, 0, Result::Ok},
      {"pending stop 20 points under its price", limit, 1.0900, 1.0880, 0, Result::InvalidStops},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine_->ModifyOrder(kAccount, c.ticket, c.price, c.sl, c.tp), c.code) << c.what;
}

// Two servers trading on one account at once, each with its own connection, market and engine:
// every acknowledged close reaches the balance exactly once, as if the trades had been serial.
// Two servers on one database hold the same trades. What one closed, deleted or triggered first,
// the other can neither close, change nor trigger again: its change finds the row changed, is
// refused, and the server reads the account again. The money moves once.
TEST_P(TradeEngineTest, WhatOneServerClosedAnotherCannotCloseAgain) {
  ASSERT_EQ(Open("EURUSD", 0, 100, 1.1002), Result::Ok);
  const int32_t position = Last();
  ASSERT_EQ(Open("EURUSD", 2, 100, 1.0900), Result::Ok);  // a buy limit
  const int32_t pending = Last();
  ASSERT_EQ(Open("EURUSD", 0, 200, 1.1002), Result::Ok);
  const int32_t halved = Last();
  TradeEngine other(*db_, *market_);
  ASSERT_EQ(other.State(kAccount).trades.size(), 3u);

  ASSERT_EQ(engine_->CloseOrder(kAccount, position, 1.1000, 100, kNow).code, Result::Ok);
  ASSERT_EQ(engine_->DeleteOrder(kAccount, pending, kNow), Result::Ok);
  ASSERT_EQ(engine_->CloseOrder(kAccount, halved, 1.1000, 100, kNow).code, Result::Ok);  // half of it
  const double balance = Balance();
  const size_t history = engine_->ClosedTrades(kAccount, 0, kNow).size();

  EXPECT_NE(other.CloseOrder(kAccount, position, 1.1000, 100, kNow).code, Result::Ok);
  EXPECT_NE(other.DeleteOrder(kAccount, pending, kNow), Result::Ok);
  EXPECT_NE(other.ModifyOrder(kAccount, position, 0, 1.0800, 0), Result::Ok);
  // The other still thinks 2 lots are open: closing them all is refused, not half a close paid twice.
  EXPECT_NE(other.CloseOrder(kAccount, halved, 1.1000, 200, kNow).code, Result::Ok);
  EXPECT_EQ(Balance(), balance);
  EXPECT_EQ(engine_->ClosedTrades(kAccount, 0, kNow).size(), history);
  // Refused, it read the account again: the one lot left, which it may now close.
  auto seen = other.State(kAccount).trades;
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Ticket(), halved);
  EXPECT_EQ(seen[0].Volume(), 100);
  EXPECT_EQ(other.CloseOrder(kAccount, halved, 1.1000, 100, kNow).code, Result::Ok);

  // A stop loss both servers see hit closes the position once.
  ASSERT_EQ(Open("EURUSD", 0, 100, 1.1002, 1.0950), Result::Ok);
  other.Reload(kAccount);
  const double before = Balance();
  SetQuote("EURUSD", 1.0940, 1.0942);
  engine_->OnPrices({Index("EURUSD")}, kNow);
  other.OnPrices({Index("EURUSD")}, kNow);
  int stops = 0;
  double paid = 0;
  for (const auto& r : engine_->ClosedTrades(kAccount, 0, kNow)) {
    if (r.Comment() != "[sl]") continue;
    ++stops;
    paid += r.Profit() + r.F64(core::TradeRecord::kCommission) + r.F64(core::TradeRecord::kSwap);
  }
  EXPECT_EQ(stops, 1);
  EXPECT_LT(paid, 0);
  EXPECT_NEAR(Balance() - before, paid, 1e-6);
  EXPECT_TRUE(other.State(kAccount).trades.empty());
}

TEST_P(TradeEngineTest, ConcurrentTradesOnOneAccountGiveTheSerialBalance) {
  constexpr int kRounds = 500;
  struct Tally {
    int opened = 0, closed = 0;
    std::string failure;
  } tallies[2];
  auto trade = [&](Tally& tally) {
    std::string error;
    auto db = AccountDb::Open(base_.place(), &error);
    if (!db) {
      tally.failure = error;
      return;
    }
    Market market(Symbols(), 1, kNow - 60, 1);
    market.SetQuote(market.FindByName("EURUSD").value(), 1.1000, 1.1002, kNow);
    TradeEngine engine(*db, market);
    // A transaction that lost every retry answers "server busy" (code 4), which a client meets
    // by asking again; on a loaded machine that happens now and then.
    auto untilDone = [](const auto& request) {
      auto code = request();
      for (int again = 0; code == Result::ServerBusy && again < 50; ++again) code = request();
      return code;
    };
    for (int k = 0; k < kRounds; ++k) {
      auto open = [&] { return engine.OpenOrder(kAccount, MakeOrder("EURUSD", 0, 10, 1.1002), true, kNow).code; };
      if (untilDone(open) != Result::Ok) continue;
      ++tally.opened;
      int32_t ticket = engine.State(kAccount).trades.back().Ticket();
      auto close = [&] { return engine.CloseOrder(kAccount, ticket, 1.1000, 10, kNow).code; };
      if (untilDone(close) == Result::Ok) ++tally.closed;
    }
  };
  std::thread first(trade, std::ref(tallies[0])), second(trade, std::ref(tallies[1]));
  first.join();
  second.join();
  for (const auto& t : tallies) {
    ASSERT_TRUE(t.failure.empty()) << t.failure;
    EXPECT_EQ(t.opened, kRounds);
    EXPECT_EQ(t.closed, kRounds);
  }
  // The history holds each acknowledged close once, each losing the spread on 0.1 lot.
  auto history = engine_->ClosedTrades(kAccount, 0, kNow);
  ASSERT_EQ(history.size(), size_t(1 + tallies[0].closed + tallies[1].closed));  // and the deposit
  double expected = 10000;
  for (size_t k = 1; k < history.size(); ++k) {
    EXPECT_NEAR(history[k].Profit(), -2.0, 1e-9);
    expected += history[k].Profit();
  }
  EXPECT_EQ(Balance(), expected);
}

// A replayed price path for a buy and a sell, each trailing 20 points on EURUSD (4 digits): the
// stop follows only the favourable side, in whole points, and the last step of each path closes the
// position as a stop loss. Nothing but the engine runs: no terminal is connected.
TEST_P(TradeEngineTest, ATrailingStopFollowsOnlyFavourablyByWholePointsAndClosesAsAStopLoss) {
  struct Step {
    double bid, ask;
    double stop;  // expected after the step; 0 when the position is closed by it
  };
  struct Path {
    int type;
    std::vector<Step> steps;
    double closedAt;
  } paths[] = {
      {0,
       {{1.1005, 1.1007, 1.0985},    // first stop: 20 points under the bid
        {1.1003, 1.1005, 1.0985},    // against: unchanged
        {1.10115, 1.10135, 1.0991},  // 6.5 points up: the stop moves 6 whole points
        {1.1012, 1.1014, 1.0992},    // the half point completes one more
        {1.1000, 1.1002, 1.0992},    // never loosened
        {1.0992, 1.0994, 0}},
       1.0992},
      {1,
       {{1.0995, 1.0997, 1.1017},  // first stop: 20 points over the ask
        {1.0999, 1.1001, 1.1017},
        {1.0985, 1.0987, 1.1007},
        {1.1010, 1.1012, 0}},  // a sell's stop is reached by the ask
       1.1012},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.type == 0 ? "buy" : "sell");
    SetQuote("EURUSD", 1.1000, 1.1002);
    ASSERT_EQ(Open("EURUSD", path.type, 100, path.type == 0 ? 1.1002 : 1.1000), Result::Ok);
    int32_t ticket = Last();
    ASSERT_EQ(engine_->SetTrailingStop(kAccount, ticket, 20), Result::Ok);
    EXPECT_EQ(engine_->TrailingPoints(kAccount, ticket), 20);
    double before = 0;
    for (const auto& step : path.steps) {
      auto changed = Move("EURUSD", step.bid, step.ask);
      EXPECT_EQ(changed.count(kAccount), step.stop != before ? 1u : 0u) << step.bid;
      before = step.stop;
      auto open = OpenTrades();
      if (step.stop == 0) {
        EXPECT_TRUE(open.empty()) << step.bid;
        continue;
      }
      ASSERT_EQ(open.size(), 1u) << step.bid;
      EXPECT_NEAR(open[0].StopLoss(), step.stop, 1e-9) << step.bid;
    }
    // The trail closed it like any stop loss, and the history shows it so.
    ASSERT_TRUE(OpenTrades().empty());
    auto closed = LastClosed();
    EXPECT_EQ(closed.Ticket(), ticket);
    EXPECT_EQ(closed.Comment(), "[sl]");
    EXPECT_EQ(closed.ClosePrice(), path.closedAt);
  }
}

// The distance is kept with the trade: a new engine on the same database trails where the old one
// left off.
TEST_P(TradeEngineTest, TheTrailingDistanceIsKeptInTheDatabase) {
  ASSERT_EQ(Open("EURUSD", 0, 100, 1.1002), Result::Ok);
  int32_t ticket = Last();
  ASSERT_EQ(engine_->SetTrailingStop(kAccount, ticket, 15), Result::Ok);
  engine_ = std::make_unique<TradeEngine>(*db_, *market_);
  EXPECT_EQ(engine_->TrailingPoints(kAccount, ticket), 15);
  Move("EURUSD", 1.1010, 1.1012);
  EXPECT_NEAR(OpenTrades()[0].StopLoss(), 1.0995, 1e-9);
  ASSERT_EQ(engine_->SetTrailingStop(kAccount, ticket, 0), Result::Ok);
  engine_ = std::make_unique<TradeEngine>(*db_, *market_);
  EXPECT_EQ(engine_->TrailingPoints(kAccount, ticket), 0);
  Move("EURUSD", 1.1030, 1.1032);
  EXPECT_NEAR(OpenTrades()[0].StopLoss(), 1.0995, 1e-9);  // off: the stop stays where the trail left it
}

TEST_P(TradeEngineTest, TrailingStopsAreRefusedForWhatIsNotAnOpenPosition) {
  ASSERT_EQ(Open("EURUSD", 0, 100, 1.1002), Result::Ok);
  int32_t position = Last();
  ASSERT_EQ(Open("EURUSD", 2, 100, 1.0900), Result::Ok);
  int32_t pending = Last();
  struct Case {
    const char* what;
    int32_t account, ticket, points;
  } cases[] = {
      {"a pending order", kAccount, pending, 20},
      {"no such ticket", kAccount, 999999, 20},
      {"another account's", kAccount + 1, position, 20},
      {"a negative distance", kAccount, position, -1},
      {"a distance beyond the bound", kAccount, position, link::kMaxTrailingPoints + 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine_->SetTrailingStop(c.account, c.ticket, c.points), Result::InvalidParameters) << c.what;
  EXPECT_EQ(engine_->TrailingPoints(kAccount, position), 0);
}

// What the list request answers: the account's own positions that trail, by ticket; not its
// pending orders, a trail ended or a position closed, and never another account's.
TEST_P(TradeEngineTest, TheListedTrailingStopsAreTheAccountsOwnTrailingPositions) {
  Account other;
  other.number = kAccount + 1;
  other.key = core::Md5::Of("pw");
  other.leverage = 100;
  ASSERT_EQ(OpenAccount(*db_, other, 10000, kNow - 3600), kAccount + 1);
  int32_t tickets[4] = {};
  for (auto& ticket : tickets) {
    ASSERT_EQ(Open("EURUSD", 0, 100, 1.1002), Result::Ok);
    ticket = Last();
  }
  ASSERT_EQ(Open("EURUSD", 2, 100, 1.0900), Result::Ok);
  const int32_t pending = Last();
  ASSERT_EQ(engine_->OpenOrder(kAccount + 1, MakeOrder("EURUSD", 1, 100, 1.1000), true, kNow).code, Result::Ok);
  const int32_t others = engine_->State(kAccount + 1).trades.back().Ticket();
  ASSERT_EQ(engine_->SetTrailingStop(kAccount + 1, others, 15), Result::Ok);
  ASSERT_EQ(engine_->SetTrailingStop(kAccount, tickets[3], 35), Result::Ok);
  ASSERT_EQ(engine_->SetTrailingStop(kAccount, tickets[0], 20), Result::Ok);
  ASSERT_EQ(engine_->SetTrailingStop(kAccount, tickets[1], 25), Result::Ok);
  ASSERT_EQ(engine_->SetTrailingStop(kAccount, tickets[1], 0), Result::Ok);  // ended
  ASSERT_EQ(engine_->SetTrailingStop(kAccount, tickets[2], 30), Result::Ok);
  ASSERT_EQ(engine_->CloseOrder(kAccount, tickets[2], 1.1000, 100, kNow).code, Result::Ok);
  EXPECT_EQ(engine_->SetTrailingStop(kAccount, pending, 10), Result::InvalidParameters);

  using Listed = std::vector<link::ListedTrail>;
  EXPECT_EQ(engine_->TrailingStops(kAccount), (Listed{{tickets[0], 20}, {tickets[3], 35}}));
  EXPECT_EQ(engine_->TrailingStops(kAccount + 1), (Listed{{others, 15}}));
  EXPECT_TRUE(engine_->TrailingStops(kAccount + 2).empty());
  // A new engine reads them from the database alike.
  engine_ = std::make_unique<TradeEngine>(*db_, *market_);
  EXPECT_EQ(engine_->TrailingStops(kAccount), (Listed{{tickets[0], 20}, {tickets[3], 35}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, TradeEngineTest, kBothBackends, BackendName);

// Serialisation failures staged by a trigger: PostgreSQL's own errors, raised in the close's
// transaction until a count runs out. The sequence counts the tries (sequences ignore rollbacks).
using TradeEnginePostgresTest = TradeEngineTest;
INSTANTIATE_TEST_SUITE_P(Backends, TradeEnginePostgresTest, ::testing::Values(Backend::Postgres), BackendName);

TEST_P(TradeEnginePostgresTest, ConflictsAreRetriedABoundedNumberOfTimesThenRefusedWhole) {
  struct Case {
    const char* errcode;
    int failures;
    Result code;
    int tries;
  } cases[] = {
      {"serialization_failure", 3, Result::Ok, 4},
      {"deadlock_detected", 1, Result::Ok, 2},
      {"serialization_failure", 1000, Result::ServerBusy, kTransactionTries},
  };
  for (const auto& c : cases) {
    std::string stage = std::string(R"(
DROP TRIGGER IF EXISTS staged ON accounts;
DROP SEQUENCE IF EXISTS tries;
CREATE SEQUENCE tries;
CREATE OR REPLACE FUNCTION staged_conflict() RETURNS trigger AS $$
BEGIN
  IF nextval('tries') <= )") +
                        std::to_string(c.failures) + " THEN RAISE EXCEPTION 'staged' USING ERRCODE = '" + c.errcode +
                        R"('; END IF;
  RETURN NEW;
END $$ LANGUAGE plpgsql;
CREATE TRIGGER staged BEFORE UPDATE ON accounts FOR EACH ROW EXECUTE FUNCTION staged_conflict();
)";
    std::string error;
    ASSERT_TRUE(PostgresExec(db_->db(), stage.c_str(), &error)) << error;
    ASSERT_EQ(Open("EURUSD", 0, 100, 1.1002), Result::Ok) << c.errcode;
    int32_t ticket = Last();
    double before = Balance();
    SetSqlErrorSink([](const std::string&) {});
    Result code = engine_->CloseOrder(kAccount, ticket, 1.1000, 100, kNow).code;
    SetSqlErrorSink(nullptr);
    EXPECT_EQ(code, c.code) << c.errcode << " " << c.failures;
    Statement tries(db_->db(), "SELECT last_value FROM tries");
    ASSERT_TRUE(tries.Row());
    EXPECT_EQ(tries.Int(0), c.tries) << c.errcode << " " << c.failures;
    TradeEngine reloaded(*db_, *market_);
    if (c.code == Result::Ok) {
      EXPECT_NEAR(Balance(), before - 20, 1e-6);  // once, not once per try
      EXPECT_TRUE(reloaded.State(kAccount).trades.empty());
    } else {
      EXPECT_EQ(Balance(), before);  // neither the money nor the trade's close
      ASSERT_EQ(reloaded.State(kAccount).trades.size(), 1u);
      EXPECT_EQ(OpenTrades().size(), 1u);
      ASSERT_TRUE(PostgresExec(db_->db(), "DROP TRIGGER staged ON accounts", &error)) << error;
      EXPECT_EQ(engine_->CloseOrder(kAccount, ticket, 1.1000, 100, kNow).code, Result::Ok);
    }
  }
}

// What only SQLite's handle can stage.
using TradeEngineSqliteTest = TradeEngineTest;
INSTANTIATE_TEST_SUITE_P(Backends, TradeEngineSqliteTest, ::testing::Values(Backend::Sqlite), BackendName);

// A close whose transaction cannot begin or commit fails with 2 and changes nothing, in memory or
// on disk; a statement that cannot be prepared is reported with its SQL text.
TEST_P(TradeEngineSqliteTest, SqlFailuresFailTheOperationAndChangeNothing) {
  ASSERT_EQ(Open("AUDJPY", 0, 100, 0), Result::Ok);
  int32_t ticket = Last();
  SetQuote("AUDJPY", 96.00, 96.02);
  sqlite3* h = db_->handle();

  // BEGIN fails inside a transaction somebody else left open.
  ASSERT_EQ(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(engine_->CloseOrder(kAccount, ticket, 0, 100, kNow).code, Result::Error);
  ASSERT_EQ(sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);

  // COMMIT refused by a commit hook.
  sqlite3_commit_hook(
      h, [](void*) { return 1; }, nullptr);
  EXPECT_EQ(engine_->CloseOrder(kAccount, ticket, 0, 40, kNow).code, Result::Error);
  sqlite3_commit_hook(h, nullptr, nullptr);
  EXPECT_TRUE(sqlite3_get_autocommit(h));

  EXPECT_EQ(Balance(), 10000);
  ASSERT_EQ(engine_->State(kAccount).trades.size(), 1u);
  EXPECT_EQ(engine_->State(kAccount).trades[0].Volume(), 100);
  TradeEngine reloaded(*db_, *market_);
  ASSERT_EQ(reloaded.State(kAccount).trades.size(), 1u);
  EXPECT_EQ(reloaded.State(kAccount).trades[0].Volume(), 100);
  EXPECT_TRUE(engine_->ClosedTrades(kAccount, 0, kNow).size() == 1);  // the deposit only

  std::vector<std::string> reported;
  SetSqlErrorSink([&](const std::string& line) { reported.push_back(line); });
  ASSERT_EQ(sqlite3_exec(h, "DROP TABLE mail", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(MailAndNews::AddMail(*db_, kAccount, "Desk", "Subject", "Body", kNow));
  SetSqlErrorSink(nullptr);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("no such table: mail"), std::string::npos) << reported[0];
  EXPECT_NE(reported[0].find("INSERT INTO mail"), std::string::npos) << reported[0];
}

}  // namespace
}  // namespace fw::server
