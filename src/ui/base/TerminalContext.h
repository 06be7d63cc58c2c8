// What a window is handed instead of reaching for process-wide objects: the stores and settings
// of one terminal. Plain references; whoever builds it (the program's Terminal, or a test) keeps
// every store alive longer than the windows. The stores lock themselves; the context itself is
// read on the UI thread only.
#pragma once

#include "alerts/MailStore.h"
#include "alerts/NewsStore.h"
#include "core/AccountsList.h"
#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "history/HistoryCenter.h"
#include "inds/IndicatorFactory.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TradeTable.h"

namespace fw::ui {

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
};

}  // namespace fw::ui
