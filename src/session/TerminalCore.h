// The terminal without its windows: the links between the stores, the two long-lived link
// threads and the ordered saves at exit. The program's Terminal puts the windows on top of it;
// the soak's trader runs it alone. Every member is for the owner's thread.
#pragma once

#include <functional>

#include "session/HistoryDownloadThread.h"
#include "session/LinkThreads.h"
#include "session/SessionThread.h"

namespace fw::session {

class TerminalCore {
 public:
  struct Options {
    ThreadTimings timings;
    SoundHook sound;
    TradeEventHook tradeEvents;
  };

  // Ticks go into the bar series and the trade table names the symbols Market Watch must keep.
  TerminalCore(SessionStores stores, Options options);
  // Shuts down (without the saves) when Shutdown has not run.
  ~TerminalCore();
  TerminalCore(const TerminalCore&) = delete;
  TerminalCore& operator=(const TerminalCore&) = delete;

  // Start-up steps: the history thread early, the session thread once the windows exist.
  bool StartHistory() { return links_.StartHistory(); }
  bool StartSession() { return links_.StartSession(); }
  // Options OK, a new demo account: both connections reopen with the settings of that moment.
  void ReconnectNow() { links_.ReconnectNow(); }

  // The stop flag, the history thread, the session's socket, `saveSettings`, the session's join;
  // then, with `saveFiles`, Market Watch, the bar series and accounts.ini. Runs once.
  void Shutdown(const std::function<void()>& saveSettings, bool saveFiles);

  SessionThread& Session() { return session_; }
  const SessionStores& Stores() const { return stores_; }

 private:
  SessionStores stores_;
  HistoryDownloadThread historyThread_;
  SessionThread session_;
  LinkThreads links_;
  bool shutDown_ = false;
};

}  // namespace fw::session
