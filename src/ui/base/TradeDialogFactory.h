// How the lists, Market Watch and the command bar open the order dialogs (New Order, Trade,
// Pending Order, Close Trade): constructors the terminal puts in its context; tests put their
// own. An entry left empty opens nothing. UI thread only.
#pragma once

#include <QDialog>
#include <functional>

#include "core/Records.h"

namespace fw::ui {

struct TradeDialogFactory {
  // `symbol` is null when no symbol is preselected.
  std::function<QDialog*(QWidget* parent, const core::SymbolRecord* symbol)> newOrder;
  std::function<QDialog*(QWidget* parent, const core::TradeRecord& trade)> modifyTrade;
  // `deleteAtOnce`: the dialog runs its "Delete" command as soon as it is open.
  std::function<QDialog*(QWidget* parent, const core::TradeRecord& trade, bool deleteAtOnce)> pendingOrder;
  std::function<QDialog*(QWidget* parent, const core::TradeRecord& trade)> closeTrade;
};

}  // namespace fw::ui
