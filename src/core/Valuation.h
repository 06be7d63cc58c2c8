// The profit of a position and the margin it holds, from the trade, its symbol's terms and the
// prices of conversion pairs. The terminal values its open trades with it and the demo server
// values the same trades with it, so both sides agree on equity. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/TradeTypes.h"

namespace fw::core {

// The symbol's figures that value a trade.
struct ValuationTerms {
  ProfitMode mode = ProfitMode::Forex;
  bool inverted = false;  // quoted as the reciprocal: forex profit works on 1/price
  double contractSize = 0;
  double tickValue = 0;
  double tickSize = 0;
};

struct ValuedTrade {
  TradeType type = TradeType::Buy;
  int32_t volume = 0;  // hundredths of a lot
  double openPrice = 0;
  double closePrice = 0;  // the price it is valued at
};

// The price of a pair by name: its bid when `bid`, else its ask; nothing when the pair is unknown.
// A known pair without a price yet gives 0, which converts nothing.
using PriceLookup = std::function<std::optional<double>(const std::string& pair, bool bid)>;

// The profit in the account currency (USD) of a buy or a sell on `symbol`; 0 for any other type.
// Forex converts through the quote currency's pair with USD, a missing pair giving 0. A zero
// price gives 0 where it would divide.
double PositionProfit(const ValuedTrade& trade, std::string_view symbol, const ValuationTerms& terms,
                      const PriceLookup& priceOf);

// The margin a buy or a sell holds at `leverage`: forex the base currency's worth in USD (one unit
// a dollar when no pair prices it), anything else the open price's worth; 0 for any other type or
// a leverage below 1.
double PositionMargin(const ValuedTrade& trade, std::string_view symbol, const ValuationTerms& terms, int32_t leverage,
                      const PriceLookup& priceOf);

}  // namespace fw::core
