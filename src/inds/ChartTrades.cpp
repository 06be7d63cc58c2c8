// The installed trade source; set before the first chart paints, read on the UI thread.
#include "inds/ChartTrades.h"

namespace fw::inds {

namespace {
TradeLineSource& Source() {
  static TradeLineSource source;
  return source;
}
}  // namespace

void SetTradeLineSource(TradeLineSource source) { Source() = std::move(source); }

bool ChartTradeLines(std::vector<TradeLine>& out) {
  out.clear();
  if (!Source()) return false;
  if (Source()(out)) return true;
  out.clear();
  return false;
}

}  // namespace fw::inds
