// The demo server's trading: open positions and pending orders, their execution against the
// simulated market, stop loss and take profit, closed trades and balance operations.
// Everything persists in the server's database; every change is one transaction.
// Not thread-safe: the event loop is its one user.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AccountDb.h"
#include "Market.h"
#include "core/Records.h"
#include "core/TradeTypes.h"
#include "core/Valuation.h"
#include "link/ResultCodes.h"
#include "link/TradeRequests.h"

namespace fw::server {

struct Trade {
  int32_t ticket = 0;
  int32_t account = 0;
  size_t symbol = 0;  // market position
  core::TradeType type = core::TradeType::Buy;
  int32_t volume = 0;  // hundredths of a lot
  int32_t openTime = 0;
  double openPrice = 0;
  double stopLoss = 0;
  double takeProfit = 0;
  int32_t closeTime = 0;
  double closePrice = 0;
  double commission = 0;
  double swap = 0;
  double profit = 0;
  std::string comment;
  int32_t trailPoints = 0;  // the trailing stop's distance; 0 none
};

struct AccountState {
  double balance = 0;
  double credit = 0;
  double margin = 0;
  double equity = 0;
  std::vector<core::TradeRecord> trades;  // open positions and pending orders, priced now
};

struct TradeResult {
  link::Result code = link::Result::Ok;
  link::Requote prices;  // the requested prices (1A) or a requote (24)
};

// Conversion prices as the server has them: the market's current bid and ask.
core::PriceLookup MarketPrices(const Market& market);
// The symbol's figures that value its trades.
core::ValuationTerms TermsOf(const SymbolInfo& info);
// The profit of a position closed at `close`: the terminal's valuation on the market's prices, so
// that both sides agree on equity.
double TradeProfit(const Market& market, const Trade& t, double close);

class TradeEngine {
 public:
  // Loads the open trades from the account database, or none when `loadAll` is false (a session
  // process, which reads an account's at its login and triggers nothing).
  TradeEngine(AccountDb& db, Market& market, bool loadAll = true);

  TradeResult RequestPrices(int32_t account, const std::string& symbol, int32_t volume, int64_t now);
  TradeResult OpenOrder(int32_t account, const link::OrderRequest& order, bool checksumValid, int64_t now);
  link::Result DeleteOrder(int32_t account, int32_t ticket, int64_t now);
  link::Result ModifyOrder(int32_t account, int32_t ticket, double price, double stopLoss, double takeProfit);
  TradeResult CloseOrder(int32_t account, int32_t ticket, double price, int32_t volume, int64_t now);
  link::Result CloseBy(int32_t account, int32_t ticket, int32_t opposite, int64_t now);
  // Sets (points > 0) or ends (0) a position's trailing stop; kept with the trade. The stop then
  // follows the price in OnPrices.
  link::Result SetTrailingStop(int32_t account, int32_t ticket, int32_t points);
  // The trailing distance of an open position, 0 when none (or no such position).
  int32_t TrailingPoints(int32_t account, int32_t ticket);
  // The account's positions that trail, by ticket; never another account's.
  std::vector<link::ListedTrail> TrailingStops(int32_t account);

  // Triggers pending orders, stop losses and take profits at the current prices of the
  // symbols that moved; returns the accounts whose trades changed.
  std::set<int32_t> OnPrices(const std::vector<size_t>& symbols, int64_t now);

  AccountState State(int32_t account);
  // Reads the account's open trades again from the database: other servers on the same database
  // may have opened, changed or closed them since.
  void Reload(int32_t account);
  // Every account's open trades read again (after notifications may have been missed).
  void ReloadAll();
  // Closed trades, cancelled orders and balance operations of a History period (0 all,
  // 1 three months, 2 last month, 3 last week, 4 today), at most the newest 32758.
  std::vector<core::TradeRecord> ClosedTrades(int32_t account, int32_t periodIndex, int64_t now);
  // The same over any connection to the database; uses only the market's fixed symbol table, so
  // it may run on another thread with a connection of its own.
  static std::vector<core::TradeRecord> ReadClosedTrades(AccountDb& db, const Market& market, int32_t account,
                                                         int32_t periodIndex, int64_t now);

  // A balance or credit operation, e.g. the first deposit.
  static bool AddBalanceOperation(AccountDb& db, int32_t account, core::TradeType type, double amount,
                                  const std::string& comment, int64_t now);
  // The same inside a transaction the caller holds.
  static bool RecordBalanceOperation(AccountDb& db, int32_t account, core::TradeType type, double amount,
                                     const std::string& comment, int64_t now);

 private:
  struct Grant {
    double bid = 0;
    double ask = 0;
    int64_t expires = 0;
  };

  // Adds the open trades a query over (ticket, account, symbol, type, volume, open_time,
  // open_price, sl, tp, commission, swap, comment, trail_points) gives; false when the query failed.
  bool ReadOpen(Statement& s, std::map<int32_t, std::vector<Trade>>& into);
  Trade* FindOpen(int32_t account, int32_t ticket);
  double BuyPrice(size_t symbol) const;   // the price a buy opens and a sell closes at
  double SellPrice(size_t symbol) const;  // the price a sell opens and a buy closes at
  double Point(size_t symbol) const;
  double Profit(const Trade& t, double closePrice) const;
  double Margin(const Trade& t, int32_t leverage) const;
  bool StopsValid(core::TradeType type, double price, double stopLoss, double takeProfit, size_t symbol) const;
  link::Result CheckTradable(size_t symbol, int64_t now) const;
  // Closes `volume` of a position at `price`: realises the profit into the balance and writes
  // the closed part to the history. The rest stays open under the same ticket. Ok, Error, or
  // ServerBusy when other servers' changes of the account kept it from committing.
  link::Result Close(Trade& t, double price, int32_t volume, int64_t now, const char* comment);
  bool Insert(Trade& t, bool closed);
  // Writes `t` over the row, provided the row is still `was` (open, same type and volume); false,
  // and the account marked stale, when another server changed it first.
  bool Update(const Trade& t, const Trade& was);
  // Reads the accounts whose rows turned out changed by another server.
  void ReloadStale();
  void RemoveOpen(int32_t account, int32_t ticket);
  // The stop a trail asks for at the current price, when it is tighter by at least one point.
  std::optional<double> TrailedStop(const Trade& t) const;
  core::TradeRecord Record(const Trade& t) const;

  AccountDb& db_;
  Market& market_;
  std::map<int32_t, std::vector<Trade>> open_;  // by account
  std::map<std::pair<int32_t, size_t>, Grant> grants_;
  std::set<int32_t> stale_;  // accounts whose open trades differ from the database's
};

}  // namespace fw::server
