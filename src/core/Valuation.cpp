/*
 * Computes profit as price move times a factor times lots, and margin as units times worth divided
 * by leverage. The profit mode picks the factor; forex gets it from ForexFactor, which may ask the
 * caller's lookup for a conversion price. Nothing is stored between calls, and a price that is
 * missing where profit needs it gives 0 rather than an error.
 */
#include "core/Valuation.h"

namespace fw::core {
namespace {

// Quote currencies whose USD pair is written with USD second.
bool QuotedInUsd(std::string_view currency) {
  return currency == "GBP" || currency == "EUR" || currency == "AUD" || currency == "NZD";
}

std::string_view Base(std::string_view symbol) { return symbol.substr(0, 3); }
// The size test keeps substr from throwing on a short symbol. Characters after the sixth are
// ignored, so "EURUSDm" gives "USD".
std::string_view Quote(std::string_view symbol) { return symbol.size() > 3 ? symbol.substr(3, 3) : ""; }

// Account currency per unit of the quote currency's price movement, times the contract.
double ForexFactor(bool buy, double close, std::string_view symbol, double contract, const PriceLookup& priceOf) {
  std::string_view base = Base(symbol), quote = Quote(symbol);
  // The move is in the quote currency, so the close itself converts it: contract 100000 at 125
  // gives 800 USD per 1.00.
  if (base == "USD") return close != 0 ? contract / close : 0;
  if (quote == "USD") return contract;
  bool usdSecond = QuotedInUsd(quote);
  std::string pair = usdSecond ? std::string(quote) + "USD" : "USD" + std::string(quote);
  // A buy converts at the pair's bid, a sell at its ask.
  auto price = priceOf ? priceOf(pair, buy) : std::nullopt;
  if (!price || *price == 0) return 0;
  return usdSecond ? contract * *price : contract / *price;
}

// USD per unit of a currency, through its pair with USD either way round; 0 when none prices it.
double UsdPerUnit(std::string_view currency, const PriceLookup& priceOf) {
  if (currency == "USD") return 1;
  if (!priceOf) return 0;
  // A known pair with price 0 ends the search here; the USD-first name is tried only when this one
  // is unknown.
  if (auto bid = priceOf(std::string(currency) + "USD", true)) return *bid;
  if (auto bid = priceOf("USD" + std::string(currency), true)) return *bid > 0 ? 1 / *bid : 0;
  return 0;
}

}  // namespace

double PositionProfit(const ValuedTrade& t, std::string_view symbol, const ValuationTerms& terms,
                      const PriceLookup& priceOf) {
  if (!IsMarket(t.type)) return 0;
  const bool buy = t.type == TradeType::Buy;
  const double lots = t.volume / 100.0, contract = terms.contractSize;
  const double open = t.openPrice, close = t.closePrice;
  if (IsForex(terms.mode) && terms.inverted) {
    if (close == 0 || open == 0) return 0;
    // A buy gains as the quoted price falls: from 1.25 to 1.00, one lot of 100000 earns 100000 *
    // (1 - 0.8) = 20000.
    return buy ? contract * lots * (1 / close - 1 / open) : contract * lots * (1 / open - 1 / close);
  }
  double factor = 0;
  switch (terms.mode) {
    case ProfitMode::Forex:
    case ProfitMode::ForexAlike: factor = ForexFactor(buy, close, symbol, contract, priceOf); break;
    case ProfitMode::Futures: factor = terms.tickValue; break;
    case ProfitMode::Cfd:
    case ProfitMode::Stock:
    case ProfitMode::Mode4:
    case ProfitMode::Mode6:
    case ProfitMode::Mode7: factor = contract; break;
  }
  double profit = (buy ? close - open : open - close) * factor * lots;
  // Turns the move into ticks: 0.5 at tick size 0.25 and tick value 12.5 is 25 per lot.
  if (terms.mode == ProfitMode::Futures && terms.tickSize > 0) profit /= terms.tickSize;
  return profit;
}

double PositionMargin(const ValuedTrade& t, std::string_view symbol, const ValuationTerms& terms, int32_t leverage,
                      const PriceLookup& priceOf) {
  if (!IsMarket(t.type) || leverage <= 0) return 0;
  double units = terms.contractSize * t.volume / 100.0;
  if (IsForex(terms.mode)) {
    double usd = UsdPerUnit(Base(symbol), priceOf);
    // 10000 EUR at 1.10 and leverage 100 hold 110; without a price they hold 100.
    return units * (usd > 0 ? usd : 1) / leverage;
  }
  return units * t.openPrice / leverage;
}

}  // namespace fw::core
