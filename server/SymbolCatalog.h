// The symbols the demo server trades: a built-in table, or one read from a config file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Records.h"
#include "core/TradeTypes.h"

namespace fw::server {

struct SymbolInfo {
  std::string name;  // at most 7 characters
  int32_t digits = 4;
  core::ProfitMode profitMode = core::ProfitMode::Forex;
  core::ExecutionMode executionMode = core::ExecutionMode::Instant;
  int32_t inverted = 0;
  int32_t tradeAllowed = 1;
  double contractSize = 100000;
  double tickValue = 0;
  double tickSize = 0;
  double price = 1;            // starting mid price
  double spread = 0.0002;      // ask - bid
  double volatility = 0.0005;  // relative standard deviation per hour
  // Stops and targets nearer than this many points to the price they are judged against are
  // refused (0: any distance).
  int32_t stopLevel = 0;
  // Session per weekday, Sunday first, in minutes after 00:00 (end exclusive); 0/0 = closed.
  int32_t sessionStart[7] = {0, 0, 0, 0, 0, 0, 0};
  int32_t sessionEnd[7] = {0, 1440, 1440, 1440, 1440, 1440, 0};

  bool InSession(int64_t unixTime) const;
};

std::vector<SymbolInfo> BuiltinSymbols();

// Reads symbols from a text file, one per line:
//   NAME DIGITS PROFITMODE EXECMODE INVERTED TRADEALLOWED CONTRACT TICKVALUE TICKSIZE PRICE SPREAD
//   VOLATILITY [SESSION_START SESSION_END]
// '#' starts a comment. The session, when given, applies Monday to Friday. Empty on any error,
// with a message naming the line.
std::vector<SymbolInfo> ReadSymbolsFile(const std::string& path, std::string* error);

// The 672-byte record the server sends for a symbol; symbolIndex is its position + 1.
core::SymbolRecord MakeSymbolRecord(const SymbolInfo& info, int32_t symbolIndex);

}  // namespace fw::server
