// The trade table as trade lines; balance and credit records are no trades to draw.
#include "ui/chart/ChartTradeSource.h"

#include "core/ServerSettings.h"
#include "inds/ChartTrades.h"
#include "market/SecuritiesDatabase.h"
#include "session/TrailingStops.h"
#include "trading/TradeTable.h"

namespace fw::ui {

void InstallChartTrades(trading::TradeTable& trades, market::SecuritiesDatabase& securities,
                        core::SharedServerSettings& settings, const std::shared_ptr<session::TrailingStops>& trailing) {
  inds::SetTradeLineSource([&trades, &securities, &settings, trailing](std::vector<inds::TradeLine>& out) {
    if (settings.Get().ShowOnChart() == 0) return false;
    core::TradeRecord t;
    core::SymbolRecord symbol;
    for (int i = 0; trades.TradeAt(i, t); ++i) {
      if (!core::IsOrder(core::TradeType(t.Type()))) continue;
      inds::TradeLine line{t.Ticket(),
                           core::TradeType(t.Type()),
                           t.Symbol(),
                           t.OpenPrice(),
                           t.StopLoss(),
                           t.TakeProfit(),
                           t.Volume(),
                           t.Profit(),
                           t.Digits(),
                           {},
                           {}};
      if (trailing) {
        // A failed change leaves the trail as it was; the label says both.
        line.note = trailing->Label(t.Ticket());
        const std::string failure = trailing->Failure(t.Ticket());
        if (!failure.empty()) line.note += (line.note.empty() ? "" : ", ") + failure;
      }
      if (securities.FindSymbol(t.Symbol(), symbol)) {
        line.terms.mode = core::ProfitMode(symbol.ProfitMode());
        line.terms.inverted = symbol.InvertedQuotes() == 1;
        line.terms.contractSize = symbol.ContractSize();
        line.terms.tickValue = symbol.TickValue();
        line.terms.tickSize = symbol.TickSize();
      }
      out.push_back(std::move(line));
    }
    return true;
  });
}

}  // namespace fw::ui
