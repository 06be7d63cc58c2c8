/*
 * Fills the shared TradeDialogs() table with functions that create the order dialogs on demand.
 * The functions keep references to the securities, the trades and the settings, so those three
 * must live as long as the table can be called. They only build a dialog; showing it is left to
 * the caller.
 */
#include "ui/trade/NewOrderDialog.h"
#include "ui/trade/TicketDialog.h"
#include "ui/trade/TradeDialogFactory.h"
#include "ui/trade/TradeList.h"

namespace fw::ui {

void InstallTradeDialogs(market::SecuritiesDatabase& securities, trading::TradeTable& trades,
                         core::SharedServerSettings& settings) {
  auto& f = TradeDialogs();
  f.newOrder = [&securities, &settings](QWidget* parent, const core::SymbolRecord* symbol) -> QDialog* {
    return new NewOrderDialog(securities, settings, symbol ? symbol->Name() : std::string(), parent);
  };
  f.modifyTrade = [&](QWidget* parent, const core::TradeRecord& trade) -> QDialog* {
    auto* d = new TicketDialog(TicketDialog::Trade, trade.Ticket(), trades, securities, settings, parent);
    // With any other parent no connection is made here, and the dialog's "Close" then opens
    // nothing through this route.
    if (auto* list = qobject_cast<TradeList*>(parent))
      QObject::connect(d, &TicketDialog::CloseTradeAsked, list, &TradeList::OpenCloseTrade);
    return d;
  };
  f.pendingOrder = [&](QWidget* parent, const core::TradeRecord& trade, bool deleteAtOnce) -> QDialog* {
    // The queued call below runs from the event loop, after the caller has had its chance to show
    // the dialog, and is dropped if the dialog is destroyed first.
    auto* d = new TicketDialog(TicketDialog::PendingOrder, trade.Ticket(), trades, securities, settings, parent);
    // Asked once the dialog shows, as its own "Delete" command.
    if (deleteAtOnce) QMetaObject::invokeMethod(d, &TicketDialog::OnDelete, Qt::QueuedConnection);
    return d;
  };
  f.closeTrade = [&](QWidget* parent, const core::TradeRecord& trade) -> QDialog* {
    return new TicketDialog(TicketDialog::CloseTrade, trade.Ticket(), trades, securities, settings, parent);
  };
}

}  // namespace fw::ui
