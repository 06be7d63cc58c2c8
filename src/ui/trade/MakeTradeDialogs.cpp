#include "ui/trade/MakeTradeDialogs.h"

#include "ui/trade/NewOrderDialog.h"
#include "ui/trade/TicketDialog.h"
#include "ui/trade/TradeList.h"

namespace fw::ui {

TradeDialogFactory MakeTradeDialogs(const TerminalContext& context) {
  TradeDialogFactory f;
  // Each dialog gets the context as it was made; the factory inside the copy is not used.
  f.newOrder = [context](QWidget* parent, const core::SymbolRecord* symbol) -> QDialog* {
    return new NewOrderDialog(context, symbol ? symbol->Name() : std::string(), parent);
  };
  f.modifyTrade = [context](QWidget* parent, const core::TradeRecord& trade) -> QDialog* {
    auto* d = new TicketDialog(TicketDialog::Trade, trade.Ticket(), context, parent);
    if (auto* list = qobject_cast<TradeList*>(parent))
      QObject::connect(d, &TicketDialog::CloseTradeAsked, list, &TradeList::OpenCloseTrade);
    return d;
  };
  f.pendingOrder = [context](QWidget* parent, const core::TradeRecord& trade, bool deleteAtOnce) -> QDialog* {
    auto* d = new TicketDialog(TicketDialog::PendingOrder, trade.Ticket(), context, parent);
    // Asked once the dialog shows, as its own "Delete" command.
    if (deleteAtOnce) QMetaObject::invokeMethod(d, &TicketDialog::OnDelete, Qt::QueuedConnection);
    return d;
  };
  f.closeTrade = [context](QWidget* parent, const core::TradeRecord& trade) -> QDialog* {
    return new TicketDialog(TicketDialog::CloseTrade, trade.Ticket(), context, parent);
  };
  return f;
}

}  // namespace fw::ui
