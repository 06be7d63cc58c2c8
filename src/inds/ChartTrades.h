// The account's trades as the price pane draws them, and whether the user wants them shown. Each
// chart is handed its source (the trade table lives above this layer); without one no trade is
// drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/TradeTypes.h"
#include "core/Valuation.h"

namespace fw::inds {

struct TradeLine {
  int32_t ticket = 0;
  core::TradeType type = core::TradeType::Buy;
  std::string symbol;
  double openPrice = 0;
  double stopLoss = 0;
  double takeProfit = 0;
  int32_t volume = 0;  // hundredths of a lot
  double profit = 0;   // a position's, in the account currency, at its current price
  int32_t digits = 4;
  core::ValuationTerms terms;  // what values it at another price
  std::string note;            // said after a position's label ("trailing 20 pts (server)"); empty: nothing
};

// Fills the trades and returns true when "Show on the Chart" is on; false leaves `out` empty.
using TradeLineSource = std::function<bool(std::vector<TradeLine>& out)>;

}  // namespace fw::inds
