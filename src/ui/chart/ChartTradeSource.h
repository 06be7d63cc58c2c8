// Hands the trade table's positions and orders to the chart's price pane while the Trade tab's
// "Show on the Chart" is on. Installed once at start-up.
#pragma once

namespace fw::core {
class SharedServerSettings;
}
namespace fw::trading {
class TradeTable;
}

namespace fw::ui {

void InstallChartTrades(trading::TradeTable& trades, core::SharedServerSettings& settings);

}  // namespace fw::ui
