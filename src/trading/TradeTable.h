// The logged-in account and its open positions and pending orders, repriced by every tick packet.
// Thread-safe: the session thread writes (SetAccount, SetTrades, RepriceTrades), the user
// interface reads copies. Lock order: this table, then the securities database, which is called
// with this lock held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LockWrapper.h"
#include "core/Records.h"
#include "core/TradeTypes.h"
#include "core/Valuation.h"
#include "market/SecuritiesDatabase.h"

namespace fw::trading {

using core::TradeType;
// "buy", "sell limit", ... or the short names ("slimit"); "error" for any other type.
using core::TradeTypeName;

class TradeTable {
 public:
  explicit TradeTable(market::SecuritiesDatabase& securities);
  TradeTable(const TradeTable&) = delete;
  TradeTable& operator=(const TradeTable&) = delete;

  // The program's table, on the program's securities database.
  static TradeTable& Instance();

  void GetAccount(core::AccountRecord& out);
  // A negative free margin is stored as 0.
  void SetAccount(const core::AccountRecord& account);
  // Replaces the table; a negative count changes nothing and gives false. Symbols that have no
  // Market Watch entry are shown.
  bool SetTrades(const core::TradeRecord* records, int count);
  int TradeCount();
  bool TradeAt(int index, core::TradeRecord& out);
  bool FindTrade(int32_t ticket, core::TradeRecord& out);
  // The account and every trade as of one moment (a repricing never lands between them).
  void Snapshot(core::AccountRecord& account, std::vector<core::TradeRecord>& trades);
  // The symbols of all trades in table order (the securities database's trade-symbol source).
  std::vector<std::string> TradeSymbols();

  // One tick packet's prices: current prices, profits, floating result, equity, free margin.
  void RepriceTrades(const core::PriceUpdate* updates, int count);
  // Sets the profit of a market position (a buy or a sell) from its current price.
  void ComputeProfit(core::TradeRecord& trade, const core::SymbolRecord& symbol);

 private:
  double FloatingResult() const FW_REQUIRES(lock_);

  core::LockWrapper lock_{"TradeTable"};
  market::SecuritiesDatabase& securities_;
  core::AccountRecord account_ FW_GUARDED_BY(lock_);
  std::vector<core::TradeRecord> trades_ FW_GUARDED_BY(lock_);
};

// Conversion prices as the terminal has them: the Market Watch entries' bid and ask.
core::PriceLookup MarketWatchPrices(market::SecuritiesDatabase& securities);

// Installs the table as the database's trade-symbol source (EnsureTradeSymbols). Called once at
// start-up, before any thread starts.
void ConnectTradeSymbols(market::SecuritiesDatabase& securities, TradeTable& table);

}  // namespace fw::trading
