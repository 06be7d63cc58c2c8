/*
 * Turns one tick packet into price updates through the securities database, then reprices the
 * trade table from them.
 */
#include "trading/TickPriceHandOff.h"

namespace fw::trading {

void HandOffTickPrices(market::SecuritiesDatabase& securities, TradeTable& trades, const core::TickRecord* records,
                       int count, std::vector<core::PriceUpdate>& scratch) {
  if (count < 1) return;
  // The buffer only grows; entries past count may be left from a longer packet, so both calls get
  // count.
  if (scratch.size() < size_t(count)) scratch.resize(size_t(count));
  securities.BuildPriceUpdates(records, count, scratch.data());
  trades.RepriceTrades(scratch.data(), count);
}

}  // namespace fw::trading
