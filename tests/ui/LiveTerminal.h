// The program's terminal logged in to an account of a demo server, and trades sent the way the
// order dialogs send them. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/Terminal.h"
#include "link/TradeRequests.h"
#include "session/TradeWorker.h"
#include "ui/frame/CMainFrame.h"
#include "ui/chart/ChartWindow.h"

namespace fw::test {

class LiveTerminal {
 public:
  // Starts the terminal as the program does, with the server and account in place of those of
  // server.ini and without sounds; with `charts` also the history download thread.
  LiveTerminal(int port, int32_t account, const std::string& password, bool charts = false);
  // Shuts the terminal down as the program does at exit.
  ~LiveTerminal();
  LiveTerminal(const LiveTerminal&) = delete;
  LiveTerminal& operator=(const LiveTerminal&) = delete;

  ui::CMainFrame& Frame() { return terminal_->Frame(); }
  app::Terminal& Terminal() { return *terminal_; }
  // Whether the session logged in within 30 s.
  bool WaitConnected();

 private:
  std::unique_ptr<app::Terminal> terminal_;
};

// Selects `symbol` in Market Watch (showing it first), clicks "Chart" on the command bar and
// waits until its chart holds more than 50 bars; null when any step fails within 30 s.
ui::ChartWindow* OpenChart(ui::CMainFrame& frame, const std::string& symbol);

// Asks the prices of `symbol` for `volume`, then sends the transaction `make` builds from them,
// each on a trade worker's connection; asks again after a requote; `history` (if any) is told as the
// History tab's own dialogs tell it. The last exit code.
int Deal(const std::string& symbol, int32_t volume, const core::NotificationBox* history,
         const std::function<session::TradeTransaction(const link::Requote&)>& make);
// A market buy of `volume` at the ask.
int OpenBuy(const std::string& symbol, int32_t volume);

}  // namespace fw::test
