// The trade table's positions and orders as a chart's trade layer draws them, while the Trade
// tab's "Show on the Chart" is on.
#pragma once

#include <memory>

#include "inds/ChartTrades.h"

namespace fw::core {
class SharedServerSettings;
}
namespace fw::market {
class SecuritiesDatabase;
}
namespace fw::trading {
class TradeTable;
}
namespace fw::session {
class TrailingStops;
}

namespace fw::ui {

struct TerminalContext;

// `securities` gives each line the terms that value it at another price; `trailing` (if any) says
// after a position's label where its trailing stop runs. The stores must outlive the source.
inds::TradeLineSource ChartTradeSource(trading::TradeTable& trades, market::SecuritiesDatabase& securities,
                                       core::SharedServerSettings& settings,
                                       std::shared_ptr<session::TrailingStops> trailing = {});
inds::TradeLineSource ChartTradeSource(const TerminalContext& context);

}  // namespace fw::ui
