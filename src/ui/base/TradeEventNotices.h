// Executed stops, take profits and pending orders, found by the session thread, as
// notifications of their kind through the program's notifier.
#pragma once

#include "session/SessionThread.h"
#include "ui/base/Notifier.h"

namespace fw::ui {

// Made on the UI thread; the hook it returns may be called on any thread. The events reach
// `notifier` on the UI thread as values, or nowhere once it is gone.
session::TradeEventHook TradeEventNotices(Notifier& notifier);

}  // namespace fw::ui
