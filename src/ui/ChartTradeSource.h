// Hands the trade table's positions and orders to the chart's price pane while the Trade tab's
// "Show on the Chart" is on. Installed once at start-up.
#pragma once

namespace fw::trading {
class TradeTable;
}

namespace fw::ui {

void InstallChartTrades(trading::TradeTable& trades);

}  // namespace fw::ui
