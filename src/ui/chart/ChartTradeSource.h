// Hands the trade table's positions and orders to the chart's trade layer while the Trade tab's
// "Show on the Chart" is on. Installed once at start-up.
#pragma once

#include <memory>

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

// `securities` gives each line the terms that value it at another price; `trailing` (if any) says
// after a position's label where its trailing stop runs.
void InstallChartTrades(trading::TradeTable& trades, market::SecuritiesDatabase& securities,
                        core::SharedServerSettings& settings,
                        const std::shared_ptr<session::TrailingStops>& trailing = {});

}  // namespace fw::ui
