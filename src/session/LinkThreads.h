// The two long-lived link threads together, started and stopped in the program's order:
// the history download thread first, the session thread last; at shutdown the stop flag, then
// the history thread (stopped and joined), then the session's socket, the settings save, and the
// session thread's join. UI thread only.
#pragma once

#include <functional>

#include "session/HistoryDownloadThread.h"
#include "session/SessionThread.h"

namespace fw::session {

class LinkThreads {
 public:
  LinkThreads(HistoryDownloadThread& history, SessionThread& session) : history_(history), session_(session) {}

  // Start-up steps: the history thread early, the session thread once the windows exist.
  bool StartHistory() { return history_.Start(); }
  bool StartSession() { return session_.Start(); }

  // Options OK, a new demo account: both connections are dropped and reopened with the settings.
  void ReconnectNow();

  // Sets the stop flag, stops and joins the history thread, aborts the session's connection,
  // runs `saveSettings`, then joins the session thread.
  void Shutdown(const std::function<void()>& saveSettings);

 private:
  HistoryDownloadThread& history_;
  SessionThread& session_;
};

}  // namespace fw::session
