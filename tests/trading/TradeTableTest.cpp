/*
 * Checks how a trade table holds the open trades and the account, reprices them and works out
 * floating result, equity and free margin. A securities database supplies symbol properties and
 * the quotes for currency conversion, and ConnectTradeSymbols joins the two so that traded symbols
 * reach Market Watch. The usual path is to load symbols, quote conversion pairs, call SetTrades,
 * then RepriceTrades, and read the results back. Reads fill a record of the caller, so a test has
 * to read again after each change. One test sends ticks through HandOffTickPrices instead of
 * building the updates itself.
 */
#include "trading/TradeTable.h"

#include <gtest/gtest.h>

#include "support/ProfitCases.h"
#include "support/SymbolFixtures.h"
#include "support/TempDir.h"
#include "trading/TickPriceHandOff.h"

namespace fw::trading {
namespace {

using core::AccountRecord;
using core::PriceUpdate;
using core::TradeRecord;
using test::MakeTrade;

// Equity, floating result and free margin are left unset, so what the tests read there later comes
// from the table's own calculation.
AccountRecord MakeAccount(double balance, double credit, double margin, int32_t freeMarginMode) {
  AccountRecord a;
  a.SetI32(AccountRecord::kLogin, 1001);
  a.SetText(AccountRecord::kName, 64, "Test");
  a.SetF64(AccountRecord::kBalance, balance);
  a.SetF64(AccountRecord::kCredit, credit);
  a.SetF64(AccountRecord::kMargin, margin);
  a.SetI32(AccountRecord::kFreeMarginMode, freeMarginMode);
  return a;
}

// Works on its own copy of the trade, so the caller's record stays as it was.
TradeRecord WithResult(TradeRecord t, double profit, double commission = 0, double swap = 0) {
  t.SetF64(TradeRecord::kProfit, profit);
  t.SetF64(TradeRecord::kCommission, commission);
  t.SetF64(TradeRecord::kSwap, swap);
  return t;
}

class TradeTableTest : public ::testing::Test {
 protected:
  // The symbols are loaded before the table is connected. Their indexes matter to the tests:
  // quotes and ticks name a symbol by index, not by name.
  TradeTableTest() : db_(dir_.path()), table_(db_) {
    auto info = [](const char* name, int32_t index, int32_t digits, int32_t mode = 0) {
      test::SymbolInfo s;
      s.name = name;
      s.symbolIndex = index;
      s.digits = digits;
      s.profitMode = mode;
      return s;
    };
    test::SymbolInfo futures = info("ES", 20, 2, 2);
    futures.tickValue = 10;
    futures.tickSize = 0.25;
    test::SymbolInfo cfd = info("DAX", 21, 1, 1);
    cfd.contractSize = 25;
    // With inverted quotes, bid and ask change roles when a trade is priced;
    // CurrentPriceByTradeType relies on this symbol.
    test::SymbolInfo inverted = info("USDX", 22, 4, 0);
    inverted.invertedQuotes = 1;
    test::SymbolInfo odd = info("ODD", 23, 2, 9);
    db_.ReplaceSymbols({test::MakeSymbol(info("EURUSD", 1, 4)), test::MakeSymbol(info("USDJPY", 2, 2)),
                        test::MakeSymbol(info("EURJPY", 3, 2)), test::MakeSymbol(info("EURGBP", 4, 4)),
                        test::MakeSymbol(info("GBPUSD", 5, 4)), test::MakeSymbol(info("USDCHF", 6, 4)),
                        test::MakeSymbol(info("CHFJPY", 7, 2)), test::MakeSymbol(futures), test::MakeSymbol(cfd),
                        test::MakeSymbol(inverted), test::MakeSymbol(odd)});
    ConnectTradeSymbols(db_, table_);
  }

  // Shows a symbol with a quote in Market Watch.
  void Quote(const char* name, double bid, double ask) {
    db_.ShowSymbol(name);
    core::SymbolRecord s;
    ASSERT_TRUE(db_.FindSymbol(name, s));
    core::QuoteRecord q{int16_t(s.SymbolIndex()), 1000, float(bid), float(ask), float(ask), float(bid)};
    db_.ApplyQuotes(&q, 1);
  }

  // Reads the trade again at each call, so the value is the one after the latest SetTrades or
  // RepriceTrades.
  double Profit(int index) {
    TradeRecord t;
    EXPECT_TRUE(table_.TradeAt(index, t));
    return t.Profit();
  }

  AccountRecord Account() {
    AccountRecord a;
    table_.GetAccount(a);
    return a;
  }

  // The order of declaration matters: db_ is built from dir_ and table_ from db_, and they are
  // destroyed in reverse.
  test::TempDir dir_;
  market::SecuritiesDatabase db_;
  TradeTable table_;
};

TEST(TradeTypeName, BothTables) {
  struct Case {
    int type;
    const char* longName;
    const char* shortName;
  } cases[] = {{0, "buy", "buy"},           {1, "sell", "sell"},      {2, "buy limit", "blimit"},
               {3, "sell limit", "slimit"}, {4, "buy stop", "bstop"}, {5, "sell stop", "sstop"},
               {6, "balance", "balance"},   {7, "credit", "credit"},  {8, "error", "error"},
               {-1, "error", "error"},      {32767, "error", "error"}};
  // The values -1, 8 and 32767 lie outside the types 0 to 7 and must give "error" in both forms.
  for (const auto& c : cases) {
    EXPECT_STREQ(TradeTypeName(c.type, true), c.longName) << c.type;
    EXPECT_STREQ(TradeTypeName(c.type, false), c.shortName) << c.type;
  }
}

// The shared table through the terminal's side: the trade in the table, the conversion pairs in
// Market Watch, one tick packet for the trade's symbol.
TEST(TradeTableProfit, ProfitExamples) {
  for (const auto& c : test::ProfitCases()) {
    SCOPED_TRACE(c.what);
    // A new database and table for each case, so that a pair quoted in one case cannot convert the
    // profit of another.
    test::TempDir dir;
    market::SecuritiesDatabase db(dir.path());
    TradeTable table(db);
    std::vector<core::SymbolRecord> symbols;
    int32_t index = 0;
    for (const auto& p : test::kProfitSymbols) {
      test::SymbolInfo s;
      s.name = p.name;
      s.symbolIndex = ++index;
      s.profitMode = p.mode;
      s.invertedQuotes = p.inverted;
      s.contractSize = p.contractSize;
      s.tickValue = p.tickValue;
      s.tickSize = p.tickSize;
      symbols.push_back(test::MakeSymbol(s));
    }
    db.ReplaceSymbols(symbols);
    ConnectTradeSymbols(db, table);
    for (const auto& q : c.quoted) {
      // The pair is shown first, so that its quote finds an entry in Market Watch. Pairs the case
      // does not list stay without a quote.
      db.ShowSymbol(q.pair);
      core::SymbolRecord s;
      ASSERT_TRUE(db.FindSymbol(q.pair, s));
      // Quotes carry the symbol's index and float prices, which is one reason to compare the
      // profit with a tolerance.
      core::QuoteRecord quote{int16_t(s.SymbolIndex()), 1000, float(q.bid), float(q.ask), float(q.ask), float(q.bid)};
      db.ApplyQuotes(&quote, 1);
    }
    TradeRecord trade = MakeTrade(1, c.symbol, c.type, c.volume, c.openPrice);
    ASSERT_TRUE(table.SetTrades(&trade, 1));
    // The trade's own price comes straight from this update in double precision; only the
    // conversion rate has to come from the quotes above.
    PriceUpdate update{0, c.symbol, c.bid, c.ask};
    table.RepriceTrades(&update, 1);
    ASSERT_TRUE(table.TradeAt(0, trade));
    EXPECT_NEAR(trade.Profit(), c.profit, c.tolerance);
  }
}

TEST_F(TradeTableTest, ShownButUnquotedPairConvertsNothing) {
  db_.ShowSymbol("USDJPY");
  TradeRecord t = MakeTrade(1, "EURJPY", 1, 100, 130.0);
  table_.SetTrades(&t, 1);
  PriceUpdate u{0, "EURJPY", 129.0, 129.03};
  table_.RepriceTrades(&u, 1);
  // The sell has gained 1.00 yen per unit, but without a USDJPY quote there is no rate into the
  // account's currency. The profit is then 0, not an unconverted amount.
  EXPECT_EQ(Profit(0), 0.0);
  EXPECT_EQ(Account().Equity(), 0.0);
}

TEST_F(TradeTableTest, CurrentPriceByTradeType) {
  // Positions close where they would close, pending orders open where they would open.
  std::vector<TradeRecord> trades;
  // Position in the list equals the type for EURUSD, and 6 + type for USDX, so the loop below can
  // address both. The GBPUSD trade follows at 12.
  for (int16_t type = 0; type <= 5; ++type) trades.push_back(MakeTrade(type + 1, "EURUSD", type, 100, 1.2));
  for (int16_t type = 0; type <= 5; ++type) trades.push_back(MakeTrade(type + 11, "USDX", type, 100, 1.2));
  trades.push_back(MakeTrade(20, "GBPUSD", 0, 100, 1.4));
  ASSERT_TRUE(table_.SetTrades(trades.data(), int(trades.size())));
  // GBPUSD gets no update, and XAUUSD belongs to no trade and must be passed over.
  PriceUpdate updates[] = {{0, "EURUSD", 1.3000, 1.3003}, {0, "USDX", 1.1000, 1.1004}, {0, "XAUUSD", 1.0, 1.1}};
  table_.RepriceTrades(updates, 3);
  // A buy closes at the bid and a sell at the ask, while a pending buy opens at the ask and a
  // pending sell at the bid.
  const double normal[] = {1.3000, 1.3003, 1.3003, 1.3000, 1.3003, 1.3000};
  const double inverted[] = {1.1004, 1.1000, 1.1000, 1.1004, 1.1000, 1.1004};  // a sell limit takes the ask
  TradeRecord t;
  for (int type = 0; type <= 5; ++type) {
    ASSERT_TRUE(table_.TradeAt(type, t));
    EXPECT_EQ(t.ClosePrice(), normal[type]) << TradeTypeName(type, true);
    ASSERT_TRUE(table_.TradeAt(6 + type, t));
    EXPECT_EQ(t.ClosePrice(), inverted[type]) << "inverted " << TradeTypeName(type, true);
    // Only market positions carry a profit.
    if (type >= 2) {
      EXPECT_EQ(t.Profit(), 0.0);
    }
  }
  ASSERT_TRUE(table_.TradeAt(12, t));
  EXPECT_EQ(t.ClosePrice(), 0.0) << "a symbol without an update keeps its price";
}

TEST_F(TradeTableTest, FreeMarginModes) {
  // Free margin starts from balance + credit - margin. Mode 1 adds the floating result whatever
  // its sign, mode 2 only a gain, mode 3 only a loss; mode 0 and unknown modes add nothing. With
  // 1000 - 200 and a result of -50, modes 1 and 3 give 750 and mode 2 stays at 800.
  struct Case {
    const char* what;
    double balance, credit, margin;
    int32_t mode;
    double floating;
    double afterSetTrades;
    double afterReprice;
  } cases[] = {
      {"mode 0 ignores the result", 1000, 0, 200, 0, -50, 800, 800},
      {"mode 1 counts a loss", 1000, 0, 200, 1, -50, 750, 750},
      {"mode 1 counts a gain", 1000, 0, 200, 1, 50, 850, 850},
      {"mode 2, loss", 1000, 0, 200, 2, -50, 800, 800},
      {"mode 2, gain", 1000, 0, 200, 2, 50, 850, 850},
      {"mode 3, loss", 1000, 0, 200, 3, -50, 750, 750},
      {"mode 3, gain", 1000, 0, 200, 3, 50, 800, 800},
      {"mode 3, zero counts", 1000, 0, 200, 3, 0, 800, 800},
      {"unknown mode", 1000, 0, 200, 7, 50, 800, 800},
      {"credit counts", 1000, 300, 200, 0, 0, 1100, 1100},
      // SetTrades clamps before adding the result, RepriceTrades only at the end.
      {"negative before the result", 100, 0, 150, 1, 100, 100, 50},
      {"never below zero", 100, 0, 50, 1, -500, 0, 0},
  };
  for (const auto& c : cases) {
    // Setting the account again also resets what the previous case calculated, which the check for
    // zero equity depends on.
    table_.SetAccount(MakeAccount(c.balance, c.credit, c.margin, c.mode));
    // The result sits in a pending order's swap, which no tick changes.
    TradeRecord t = WithResult(MakeTrade(1, "EURUSD", 2, 100, 1.2), 0, 0, c.floating);
    ASSERT_TRUE(table_.SetTrades(&t, 1));
    // For 100 - 150 with a result of 100, the start of -50 is first raised to 0, which gives 100.
    EXPECT_DOUBLE_EQ(Account().FreeMargin(), c.afterSetTrades) << c.what;
    EXPECT_EQ(Account().Equity(), 0.0) << c.what << ": SetTrades leaves equity";
    // The new price does not change the result of a pending order; the update is there to start
    // the recalculation.
    PriceUpdate u{0, "EURUSD", 1.3, 1.3003};
    table_.RepriceTrades(&u, 1);
    // The same case gives -50 + 100 = 50 here, because the limit at zero applies to the final sum.
    EXPECT_DOUBLE_EQ(Account().FreeMargin(), c.afterReprice) << c.what;
    EXPECT_DOUBLE_EQ(Account().Floating(), c.floating) << c.what;
    // Equity takes the result in full in every mode and leaves the margin out: 1000 + 0 - 50 =
    // 950.
    EXPECT_DOUBLE_EQ(Account().Equity(), c.balance + c.credit + c.floating) << c.what;
  }
}

TEST_F(TradeTableTest, FloatingResultSumsProfitCommissionAndSwap) {
  table_.SetAccount(MakeAccount(10000, 0, 0, 1));
  // The received profit of 999 is deliberately not what the prices give, so the test shows when it
  // is replaced.
  std::vector<TradeRecord> trades{WithResult(MakeTrade(1, "EURUSD", 0, 100, 1.2000), 999, -7, -3),
                                  WithResult(MakeTrade(2, "EURUSD", 4, 100, 1.3000), 0, 0, 2)};
  table_.SetTrades(trades.data(), 2);
  EXPECT_DOUBLE_EQ(Account().FreeMargin(), 10000 + 999 - 7 - 3 + 2) << "received profits count in SetTrades";
  PriceUpdate u{0, "EURUSD", 1.2010, 1.2013};
  table_.RepriceTrades(&u, 1);
  // Repricing replaces 999 by the result at the bid: 0.0010 on 100000 units is 100. Commission and
  // swap stay, which leaves 92 in total.
  EXPECT_NEAR(Account().Floating(), 100 - 7 - 3 + 2, 1e-6);
  EXPECT_NEAR(Account().Equity(), 10000 + 92, 1e-6);
}

TEST_F(TradeTableTest, SetTradesAndReads) {
  AccountRecord fresh = Account();
  EXPECT_EQ(fresh.Login(), 0);
  EXPECT_EQ(fresh.Name(), "");
  EXPECT_EQ(fresh.I32(AccountRecord::kWord197), 100);

  AccountRecord negative = MakeAccount(100, 0, 0, 0);
  // A negative free margin from outside is raised to 0 on entry, while the other fields are kept.
  negative.SetF64(AccountRecord::kFreeMargin, -5);
  table_.SetAccount(negative);
  EXPECT_EQ(Account().FreeMargin(), 0.0);
  EXPECT_EQ(Account().Login(), 1001);

  std::vector<TradeRecord> trades;
  trades.reserve(40);
  for (int i = 0; i < 40; ++i) trades.push_back(MakeTrade(100 + i, "EURUSD", 0, 10, 1.2));
  ASSERT_TRUE(table_.SetTrades(trades.data(), 40));
  EXPECT_EQ(table_.TradeCount(), 40);
  TradeRecord t;
  // Trades are found by ticket, here 100 + 39, and must come back unchanged.
  ASSERT_TRUE(table_.FindTrade(139, t));
  EXPECT_EQ(t, trades[39]);
  EXPECT_FALSE(table_.FindTrade(5, t));
  EXPECT_EQ(t, TradeRecord()) << "zeroed on failure";
  // 40 is one past the last position; both ends of the range are refused.
  EXPECT_FALSE(table_.TradeAt(40, t));
  EXPECT_FALSE(table_.TradeAt(-1, t));

  EXPECT_FALSE(table_.SetTrades(trades.data(), -1));
  EXPECT_EQ(table_.TradeCount(), 40) << "a negative count changes nothing";
  // A null pointer is accepted with a count of 0 and empties the table, in contrast to the
  // negative count.
  EXPECT_TRUE(table_.SetTrades(nullptr, 0));
  EXPECT_EQ(table_.TradeCount(), 0);
}

TEST_F(TradeTableTest, TradeSymbolsReachMarketWatch) {
  // Already shown before the trades arrive, so it must keep the first place and not appear twice.
  db_.ShowSymbol("EURUSD");
  std::vector<TradeRecord> trades{MakeTrade(1, "USDJPY", 0, 100, 110.0), MakeTrade(2, "EURUSD", 2, 100, 1.1),
                                  MakeTrade(3, "GBPUSD", 5, 100, 1.4), MakeTrade(4, "XAUUSD", 0, 100, 1900)};
  table_.SetTrades(trades.data(), int(trades.size()));
  std::vector<std::string> names;
  market::MarketWatchEntry e;
  for (int i = 0; db_.EntryAt(i, e); ++i) names.push_back(e.Symbol());
  // New symbols follow in the order of the trades. XAUUSD is not among the symbols offered, so it
  // is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"EURUSD", "USDJPY", "GBPUSD"}));

  // Hiding a symbol with an open position brings it back at the end.
  db_.HideSymbolAt(1);
  names.clear();
  for (int i = 0; db_.EntryAt(i, e); ++i) names.push_back(e.Symbol());
  // USDJPY was second; the connected table asks for it again, and it is added behind GBPUSD.
  EXPECT_EQ(names, (std::vector<std::string>{"EURUSD", "GBPUSD", "USDJPY"}));
}

TEST_F(TradeTableTest, TickHandOffRepricesHiddenSymbols) {
  // A tick for a symbol that is offered but not shown moves no entry, but still reprices.
  TradeRecord t = MakeTrade(1, "EURUSD", 0, 100, 1.2000);
  table_.SetTrades(&t, 1);
  // Without this, the open trade would bring EURUSD back into Market Watch right after HideAll.
  db_.SetTradeSymbolSource(nullptr);
  db_.HideAll();

  std::vector<PriceUpdate> scratch;
  // Index 1 is EURUSD, and no symbol has the index 99.
  core::TickRecord ticks[] = {{1, 5000, 1.20504f, 1.20531f}, {99, 5000, 1.0f, 1.0f}};
  db_.ApplyTicks(ticks, 2);
  HandOffTickPrices(db_, table_, ticks, 2, scratch);
  EXPECT_EQ(db_.EntryCount(), 0);
  // The bid is rounded to the symbol's 4 digits before repricing: 1.20504 becomes 1.2050, a gain
  // of 0.0050 on 100000 units. Unrounded it would come to about 504.
  EXPECT_NEAR(Profit(0), 500.0, 1e-6);
  // The size is checked before the access. An unknown index keeps its place in the list with an
  // empty symbol, so it matches no trade.
  ASSERT_GE(scratch.size(), 2u);
  EXPECT_EQ(scratch[1].symbol, "");
}

}  // namespace
}  // namespace fw::trading
