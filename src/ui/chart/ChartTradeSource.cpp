// The trade table as trade lines; balance and credit records are no trades to draw.
#include "ui/chart/ChartTradeSource.h"

#include "core/ServerSettings.h"
#include "inds/ChartTrades.h"
#include "market/SecuritiesDatabase.h"
#include "session/TrailingStops.h"
#include "trading/TradeTable.h"
#include "ui/base/TerminalContext.h"

namespace fw::ui {

// Returns a callback that rebuilds the caller's list of trade lines from the trade table on each
// call, so nothing is kept between calls. The table, securities and settings are captured by
// reference and must outlive the callback; the trailing stops are shared, so the callback keeps
// them alive.
inds::TradeLineSource ChartTradeSource(trading::TradeTable& trades, market::SecuritiesDatabase& securities,
                                       core::SharedServerSettings& settings,
                                       std::shared_ptr<session::TrailingStops> trailing) {
  return [&trades, &securities, &settings, trailing = std::move(trailing)](std::vector<inds::TradeLine>& out) {
    out.clear();
    // False means the setting turns the lines off; true with an empty list means that no record
    // was an order. The list is cleared first, so old lines never remain in either case.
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
        // The separator appears only between two texts: label "A" and failure "B" give "A, B", no
        // label gives "B".
        if (!failure.empty()) line.note += (line.note.empty() ? "" : ", ") + failure;
      }
      // An order whose symbol is not found is still listed, with its terms left at their defaults.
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
  };
}

inds::TradeLineSource ChartTradeSource(const TerminalContext& context) {
  return ChartTradeSource(context.trades, context.securities, context.settings, context.trailing);
}

}  // namespace fw::ui
