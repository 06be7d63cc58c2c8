// The trading logic on its own: a market whose prices the test sets, a fixed clock and the
// engine's answers, balances and history checked against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Orders.h"
#include "Server.h"
#include "Sql.h"
#include "TradeEngine.h"
#include "core/Md5.h"
#include "support/TempDir.h"

namespace fw::server {
namespace {

// 2026-03-18, a Wednesday, 12:00 UTC.
constexpr int64_t kNow = 1773835200;
constexpr int32_t kAccount = 9001;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

SymbolInfo Forex(const char* name, int mode, int digits, double price) {
  SymbolInfo s;
  s.name = name;
  s.executionMode = mode;
  s.digits = digits;
  s.price = price;
  s.spread = 2 * std::pow(10.0, -digits);
  return s;
}

// One symbol per execution mode, one closed to trading, the yen rate for conversions, and gold
// as a CFD of 100 ounces.
std::vector<SymbolInfo> Symbols() {
  std::vector<SymbolInfo> out = {Forex("EURUSD", 1, 4, 1.1), Forex("GBPJPY", 0, 2, 190),
                                 Forex("AUDJPY", 2, 2, 95), Forex("USDJPY", 2, 2, 150), Forex("USDX", 1, 2, 100)};
  out[4].tradeAllowed = 0;
  SymbolInfo gold = Forex("XAUUSD", 2, 2, 2000);
  gold.profitMode = 1;
  gold.contractSize = 100;
  out.push_back(gold);
  return out;
}

class TradeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = AccountDb::Open(dir_.path(), nullptr);
    ASSERT_TRUE(db_);
    Account a;
    a.number = kAccount;
    a.key = core::Md5::Of("pw");
    a.leverage = 100;
    ASSERT_EQ(Server::OpenAccount(*db_, a, 10000, kNow - 3600), kAccount);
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

  int Open(const char* symbol, int type, int32_t volume, double price, double sl = 0, double tp = 0) {
    return engine_->OpenOrder(kAccount, MakeOrder(symbol, type, volume, price, sl, tp), true, kNow).code;
  }
  // The ticket of the newest open trade.
  int32_t Last() {
    auto trades = engine_->State(kAccount).trades;
    return trades.empty() ? 0 : trades.back().Ticket();
  }
  double Balance() { return db_->Find(kAccount)->balance; }

  test::TempDir dir_;
  std::unique_ptr<AccountDb> db_;
  std::unique_ptr<Market> market_;
  std::unique_ptr<TradeEngine> engine_;
};

TEST_F(TradeEngineTest, PricesThatAreNotFiniteAreInvalidParameters) {
  ASSERT_EQ(Open("AUDJPY", 0, 100, 0), 0);
  int32_t position = Last();
  ASSERT_EQ(Open("EURUSD", 2, 100, 1.0900), 0);
  int32_t pending = Last();
  struct Case {
    const char* what;
    int code;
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
  for (const auto& c : cases) EXPECT_EQ(c.code, 3) << c.what;
  // Nothing was executed: the position is whole and the balance untouched.
  auto trades = engine_->State(kAccount).trades;
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_EQ(trades[0].Volume(), 100);
  EXPECT_EQ(trades[1].OpenPrice(), 1.0900);
  EXPECT_EQ(Balance(), 10000);
}

TEST_F(TradeEngineTest, AnOrderBeyondTheOpenTradeLimitIsRefused) {
  for (int k = 0; k < 4096; ++k) ASSERT_EQ(Open("EURUSD", 2, 1, 1.0500), 0) << k;
  // 18 ("not enough rights"): the terminal shows "Operation failed." for it.
  EXPECT_EQ(Open("EURUSD", 2, 1, 1.0500), 18);
  EXPECT_EQ(Open("AUDJPY", 0, 1, 0), 18);
  EXPECT_EQ(engine_->State(kAccount).trades.size(), 4096u);
  // Room again once one goes.
  ASSERT_EQ(engine_->DeleteOrder(kAccount, Last(), kNow), 0);
  EXPECT_EQ(Open("AUDJPY", 0, 1, 0), 0);
}

// A close whose transaction cannot begin or commit fails with 2 and changes nothing, in memory or
// on disk; a statement that cannot be prepared is reported with its SQL text.
TEST_F(TradeEngineTest, SqlFailuresFailTheOperationAndChangeNothing) {
  ASSERT_EQ(Open("AUDJPY", 0, 100, 0), 0);
  int32_t ticket = Last();
  SetQuote("AUDJPY", 96.00, 96.02);
  sqlite3* h = db_->handle();

  // BEGIN fails inside a transaction somebody else left open.
  ASSERT_EQ(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(engine_->CloseOrder(kAccount, ticket, 0, 100, kNow).code, 2);
  ASSERT_EQ(sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);

  // COMMIT refused by a commit hook.
  sqlite3_commit_hook(h, [](void*) { return 1; }, nullptr);
  EXPECT_EQ(engine_->CloseOrder(kAccount, ticket, 0, 40, kNow).code, 2);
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
  EXPECT_FALSE(TradeEngine::AddMail(*db_, kAccount, "Desk", "Subject", "Body", kNow));
  SetSqlErrorSink(nullptr);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("no such table: mail"), std::string::npos) << reported[0];
  EXPECT_NE(reported[0].find("INSERT INTO mail"), std::string::npos) << reported[0];
}

}  // namespace
}  // namespace fw::server
