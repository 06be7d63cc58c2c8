// The terminal's main window with its session thread, logged in to an account of a demo server as
// the program runs it, and trades sent the way the order dialogs send them. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/TradeRequests.h"
#include "session/SessionThread.h"
#include "session/TradeWorker.h"
#include "ui/CMainFrame.h"

namespace fw::test {

class LiveTerminal {
 public:
  // Stores the server and account, shows the main window and starts the session thread.
  LiveTerminal(int port, int32_t account, const std::string& password);
  // Stops the session thread.
  ~LiveTerminal();
  LiveTerminal(const LiveTerminal&) = delete;
  LiveTerminal& operator=(const LiveTerminal&) = delete;

  ui::CMainFrame& Frame() { return *frame_; }
  // Whether the session logged in within 30 s.
  bool WaitConnected();

 private:
  std::unique_ptr<ui::CMainFrame> frame_;
  std::unique_ptr<session::SessionThread> session_;
};

// Asks the prices of `symbol` for `volume`, then sends the transaction `make` builds from them,
// each on a trade worker's connection; asks again after a requote. The last exit code.
int Deal(const std::string& symbol, int32_t volume, bool notifyHistory,
         const std::function<session::TradeTransaction(const link::Requote&)>& make);
// A market buy of `volume` at the ask.
int OpenBuy(const std::string& symbol, int32_t volume);

}  // namespace fw::test
