// The session thread's step after ApplyTicks: the packet's prices, normalised, to the trade table.
// Session thread only (the scratch buffer is the caller's).
#pragma once

#include <vector>

#include "core/Records.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TradeTable.h"

namespace fw::trading {

// Builds the packet's PriceUpdates in `scratch` (kept between packets, so that ticks do not
// allocate) and hands them to RepriceTrades.
void HandOffTickPrices(market::SecuritiesDatabase& securities, TradeTable& trades, const core::TickRecord* records,
                       int count, std::vector<core::PriceUpdate>& scratch);

}  // namespace fw::trading
