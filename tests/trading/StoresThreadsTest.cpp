// The session thread and the user interface on the securities database and the trade table at
// once, wired as the program wires them: run under ThreadSanitizer for races and lock order.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/SymbolFixtures.h"
#include "support/TempDir.h"
#include "trading/TickPriceHandOff.h"
#include "trading/TradeTable.h"

namespace fw::trading {
namespace {

TEST(StoresThreads, SessionAndUserInterfaceTogether) {
  test::TempDir dir;
  market::SecuritiesDatabase db(dir.path());
  TradeTable table(db);
  ConnectTradeSymbols(db, table);
  std::atomic<int> sunk{0};
  db.SetPriceSink([&sunk](const core::PriceUpdate&) { ++sunk; });
  const char* names[] = {"EURUSD", "GBPUSD", "USDJPY", "USDCHF", "EURGBP"};
  std::vector<core::SymbolRecord> symbols;
  symbols.reserve(5);
  for (int i = 0; i < 5; ++i) symbols.push_back(test::MakeSymbol(names[i], i + 1));
  db.ReplaceSymbols(symbols);
  db.ShowSymbol("EURUSD");

  std::thread session([&] {
    std::vector<core::PriceUpdate> scratch;
    for (int round = 0; round < 40; ++round) {
      core::TickRecord ticks[] = {{int16_t(1 + round % 5), 1000 + round, 1.1f, 1.1002f},
                                  {1, 1000 + round, 1.2f, 1.2003f}};
      db.ApplyTicks(ticks, 2);
      HandOffTickPrices(db, table, ticks, 2, scratch);
      core::TradeRecord trades[] = {test::MakeTrade(1, names[round % 5], 0, 100, 1.1),
                                    test::MakeTrade(2, "EURUSD", 1, 100, 1.2)};
      // Every third round closes everything, but not the last one: the check at the end needs
      // trades still open.
      table.SetTrades(trades, round % 3 == 1 ? 0 : 2);
      if (round % 10 == 0) db.ReplaceSymbols(symbols);
      db.TakeSubscription();
    }
  });
  std::thread ui([&] {
    for (int round = 0; round < 40; ++round) {
      db.ShowSymbol(names[round % 5]);
      if (round % 4 == 0) db.HideSymbolAt(0);
      market::MarketWatchEntry e;
      int position = 0;
      while (db.NextChanged(position, e)) {
      }
      core::AccountRecord a;
      table.GetAccount(a);
      core::TradeRecord t;
      table.TradeAt(0, t);
      table.FindTrade(2, t);
    }
  });
  session.join();
  ui.join();
  EXPECT_GT(sunk.load(), 0);
  // Whatever the interleaving, an open trade's symbol is shown at the end.
  market::MarketWatchEntry e;
  EXPECT_TRUE(db.FindEntry("EURUSD", e));
}

}  // namespace
}  // namespace fw::trading
