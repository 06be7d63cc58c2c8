// An account statement for a date range, computed from the History tab's records (closed
// trades, deleted orders, balance and credit operations). Pure functions; any thread.
//
// Balances here are the sum of every record's profit, commission and swap, so they include
// credit: the resulting balance is the starting balance plus the range's closed profit/loss,
// commission, swap, deposits and credit.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Records.h"

namespace fw::report {

// Server time stamps, both ends included.
struct Range {
  int64_t from = std::numeric_limits<int64_t>::min();
  int64_t to = std::numeric_limits<int64_t>::max();
  bool Whole() const { return from == Range{}.from && to == Range{}.to; }
};

// "YYYY-MM-DD" as the stamp of that day's 00:00:00 (server time, like every stamp); nullopt for
// anything else, a day the month does not have included.
std::optional<int64_t> ParseDate(std::string_view text);
inline constexpr int64_t kSecondsPerDay = 86400;

// The stamp a record is placed by: balance and credit operations by their (open) time, orders
// by their close time, as the History tab sorts them.
int64_t RecordTime(const core::TradeRecord& r);

struct Summary {
  double startingBalance = 0;
  double deposits = 0;  // deposits less withdrawals
  double credit = 0;
  double closedProfit = 0;  // profit of closed trades and deleted orders, without the two below
  double commission = 0;
  double swap = 0;
  double resultingBalance = 0;
  int trades = 0;  // closed buys and sells; deleted orders are records, not trades
  int won = 0;     // a trade's result is its profit + commission + swap
  int lost = 0;
  double largestWin = 0;
  double largestLoss = 0;  // zero or negative
  double grossProfit = 0;
  double grossLoss = 0;                // zero or negative
  std::optional<double> profitFactor;  // none without a losing trade
  double maxDrawdown = 0;              // money below the running peak
  double maxDrawdownPercent = 0;       // of that peak
};

struct SymbolRow {
  std::string symbol;  // upper case
  int trades = 0;
  double lots = 0;
  double profit = 0;  // profit + commission + swap
};

struct MonthRow {
  int year = 0;
  int month = 0;  // 1..12
  int trades = 0;
  double profit = 0;  // profit + commission + swap of closed trades and deleted orders
  double deposits = 0;
  double credit = 0;
};

struct CurvePoint {
  int64_t time = 0;
  double balance = 0;
};

struct Statement {
  Range range;
  Summary summary;
  std::vector<core::TradeRecord> records;  // in the range, in time order, symbols upper case
  std::vector<SymbolRow> symbols;          // by symbol
  std::vector<MonthRow> months;            // in calendar order
  std::vector<CurvePoint> curve;           // the starting balance, then one point per record
};

// nullopt when the range's start lies after its end. The history may come in any order and hold
// records outside the range: those before it make the starting balance.
std::optional<Statement> BuildStatement(std::vector<core::TradeRecord> history, const Range& range);

}  // namespace fw::report
