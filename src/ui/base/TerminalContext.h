// What a window is handed instead of reaching for process-wide objects: the stores and settings
// of one terminal, its link to the session, the order dialogs it opens and their clock. The
// stores are plain references; whoever builds the context (the program's Terminal, or a test)
// keeps every store alive longer than the windows. Windows keep copies. The stores lock
// themselves; the context itself is read on the UI thread only.
#pragma once

#include "alerts/MailStore.h"
#include "alerts/NewsStore.h"
#include "core/AccountsList.h"
#include "core/Journal.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "drawings/DrawingLibrary.h"
#include "history/HistoryCenter.h"
#include "session/TrailingStops.h"
#include "inds/IndicatorFactory.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TradeTable.h"
#include "ui/base/DrawingAlerts.h"
#include "ui/base/Notifier.h"
#include "ui/base/OrderTiming.h"
#include "ui/base/TradeDialogFactory.h"
#include "ui/base/UiLink.h"

namespace fw::ui {

// Compact: the handheld arrangement, one pane above the other, charts in windows of their own.
// Desktop: docked Market Watch and Terminal, charts in the main window, a menu bar, full columns.
enum class FrameLayout { Compact, Desktop };

struct TerminalContext {
  core::SharedServerSettings& settings;
  core::AccountsList& accounts;
  market::SecuritiesDatabase& securities;
  history::HistoryCenter& history;
  trading::TradeTable& trades;
  alerts::MailStore& mail;
  alerts::NewsStore& news;
  core::SoundTable& sounds;
  inds::IndicatorFactory& indicators;
  UiLink link;
  OrderDialogTiming orderTiming;
  TradeDialogFactory tradeDialogs;
  // Desktop notifications; none: the windows notify nobody.
  std::shared_ptr<Notifier> notifier;
  FrameLayout layout;
  // The drawings of every symbol, shared by all charts; none: charts offer no drawing tools.
  std::shared_ptr<drawings::DrawingLibrary> drawings = {};
  // The alerts on drawn lines and on indicators; none: no such alerts.
  std::shared_ptr<DrawingAlerts> drawingAlerts = {};
  // The positions' trailing stops; none: the windows offer none.
  std::shared_ptr<session::TrailingStops> trailing = {};
  // This run's journal lines for the Journal tab; none: no Journal tab.
  const core::JournalFeed* journal = nullptr;
  // Where the windows and the link's threads tell the main window what changed.
  std::shared_ptr<core::NotificationBox> notices = std::make_shared<core::NotificationBox>();
};

}  // namespace fw::ui
