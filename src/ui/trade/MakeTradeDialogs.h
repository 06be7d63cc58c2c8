// The order dialogs the terminal opens from every entry point.
#pragma once

#include "ui/base/TerminalContext.h"

namespace fw::ui {

// New Order, Trade, Pending Order and Close Trade working on the context's stores, settings,
// sounds and timing; the Trade dialog's "Close" goes on to Close Trade through the list that
// opened it.
TradeDialogFactory MakeTradeDialogs(const TerminalContext& context);

}  // namespace fw::ui
