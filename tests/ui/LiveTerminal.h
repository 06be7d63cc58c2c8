// The terminal's main window with its session thread, logged in to an account of a demo server as
// the program runs it, and trades sent the way the order dialogs send them. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/TradeRequests.h"
#include "session/HistoryDownloadThread.h"
#include "session/SessionThread.h"
#include "session/TradeWorker.h"
#include "ui/CMainFrame.h"
#include "ui/ChartWindow.h"

namespace fw::test {

class LiveTerminal {
 public:
  // Stores the server and account, shows the main window and starts the session thread; with
  // `charts` also the history download thread, the ticks into the bar series and the
  // indicators as the program installs them.
  LiveTerminal(int port, int32_t account, const std::string& password, bool charts = false);
  // Stops the threads as the program does at exit.
  ~LiveTerminal();
  LiveTerminal(const LiveTerminal&) = delete;
  LiveTerminal& operator=(const LiveTerminal&) = delete;

  ui::CMainFrame& Frame() { return *frame_; }
  // Whether the session logged in within 30 s.
  bool WaitConnected();

 private:
  std::unique_ptr<ui::CMainFrame> frame_;
  std::unique_ptr<session::SessionThread> session_;
  std::unique_ptr<session::HistoryDownloadThread> history_;
};

// Selects `symbol` in Market Watch (showing it first), clicks "Chart" on the command bar and
// waits until the chart holds more than 50 bars; null when any step fails within 30 s.
ui::ChartWindow* OpenChart(ui::CMainFrame& frame, const std::string& symbol);

// Asks the prices of `symbol` for `volume`, then sends the transaction `make` builds from them,
// each on a trade worker's connection; asks again after a requote. The last exit code.
int Deal(const std::string& symbol, int32_t volume, bool notifyHistory,
         const std::function<session::TradeTransaction(const link::Requote&)>& make);
// A market buy of `volume` at the ask.
int OpenBuy(const std::string& symbol, int32_t volume);

}  // namespace fw::test
