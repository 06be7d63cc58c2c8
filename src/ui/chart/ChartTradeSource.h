// Hands the trade table's positions and orders to the chart's trade layer while the Trade tab's
// "Show on the Chart" is on. Installed once at start-up.
#pragma once

namespace fw::core {
class SharedServerSettings;
}
namespace fw::market {
class SecuritiesDatabase;
}
namespace fw::trading {
class TradeTable;
}

namespace fw::ui {

// `securities` gives each line the terms that value it at another price.
void InstallChartTrades(trading::TradeTable& trades, market::SecuritiesDatabase& securities,
                        core::SharedServerSettings& settings);

}  // namespace fw::ui
