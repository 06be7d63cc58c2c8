// The trade table as trade lines; balance and credit records are no trades to draw.
#include "ui/chart/ChartTradeSource.h"

#include "core/ServerSettings.h"
#include "inds/ChartTrades.h"
#include "trading/TradeTable.h"

namespace fw::ui {

void InstallChartTrades(trading::TradeTable& trades, core::SharedServerSettings& settings) {
  inds::SetTradeLineSource([&trades, &settings](std::vector<inds::TradeLine>& out) {
    if (settings.Get().ShowOnChart() == 0) return false;
    core::TradeRecord t;
    for (int i = 0; trades.TradeAt(i, t); ++i) {
      if (!core::IsOrder(core::TradeType(t.Type()))) continue;
      out.push_back({t.Ticket(), core::TradeType(t.Type()), t.Symbol(), t.OpenPrice(), t.StopLoss(), t.TakeProfit()});
    }
    return true;
  });
}

}  // namespace fw::ui
