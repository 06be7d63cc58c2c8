// How the Trade tab opens the order dialogs (New Order, Trade, Pending Order, Close Trade). The
// dialogs install their constructors here when they join the program; tests install their own.
// An entry left empty opens nothing. UI thread only.
#pragma once

#include <QDialog>
#include <functional>

#include "core/Records.h"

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

// Dialog commands a trade dialog sends to the list that opened it.
inline constexpr int kCmdTradeDialogClosed = 149;  // Trade, Pending Order or Close Trade closed
inline constexpr int kCmdCloseTradeFor = 151;      // the Trade dialog's "Close" button
inline constexpr int kCmdNewOrderClosed = 152;

struct TradeDialogFactory {
  // `symbol` is null when no symbol is preselected.
  std::function<QDialog*(QWidget* parent, const core::SymbolRecord* symbol)> newOrder;
  std::function<QDialog*(QWidget* parent, const core::TradeRecord& trade)> modifyTrade;
  // `deleteAtOnce`: the dialog runs its "Delete" command as soon as it is open.
  std::function<QDialog*(QWidget* parent, const core::TradeRecord& trade, bool deleteAtOnce)> pendingOrder;
  std::function<QDialog*(QWidget* parent, const core::TradeRecord& trade)> closeTrade;
};

TradeDialogFactory& TradeDialogs();

// Installs New Order, Trade, Pending Order and Close Trade working on these stores; the Trade
// dialog's "Close" goes on to Close Trade through the list that opened it.
void InstallTradeDialogs(market::SecuritiesDatabase& securities, trading::TradeTable& trades,
                         core::SharedServerSettings& settings);

}  // namespace fw::ui
