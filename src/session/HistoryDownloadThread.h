// The history download thread: walks the open bar series of a HistoryCenter and, one wanted
// series per pass, downloads bars over a connection of its own and merges them. It lives here
// rather than in the history layer because it needs the link layer.
// Start, ReconnectNow and Stop are for the owner (the UI thread); the rest is the thread's own.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "history/HistoryCenter.h"
#include "link/ServerConnection.h"
#include "market/SecuritiesDatabase.h"
#include "session/ThreadTimings.h"
#include "session/WorkerThread.h"

namespace fw::session {

class HistoryDownloadThread {
 public:
  static constexpr int kReuseSeconds = 60;  // an idle connection older than this is reopened

  HistoryDownloadThread(history::HistoryCenter& history, market::SecuritiesDatabase& securities,
                        core::SharedServerSettings& settings, const core::NotificationBox* notices = nullptr,
                        ThreadTimings timings = {});
  ~HistoryDownloadThread();
  HistoryDownloadThread(const HistoryDownloadThread&) = delete;
  HistoryDownloadThread& operator=(const HistoryDownloadThread&) = delete;

  bool Start();
  // Drops the connection; the next download connects again with the settings of that moment.
  void ReconnectNow();
  // Shutdown: sets the HistoryCenter's stop flag, drops the connection and waits for the thread.
  void Stop();
  bool Running() const { return thread_.Running(); }

 private:
  int Run();
  bool Stopping() const { return history_.StopFlagSet(); }
  // Connects and logs in when needed; false when this pass must end. `reused` tells whether the
  // connection was already open.
  bool EnsureLoggedIn(const core::ServerSettings& settings, bool& reused);
  // The job's history request; a failed one closes the connection, since a reply abandoned
  // half-way leaves the cipher out of step.
  std::optional<std::vector<core::Bar>> Request(const history::DownloadJob& job);

  history::HistoryCenter& history_;
  market::SecuritiesDatabase& securities_;
  core::SharedServerSettings& settings_;
  const core::NotificationBox* const notices_;
  const ThreadTimings timings_;
  Pauser pauser_;
  link::ServerConnection connection_;  // the thread's; others only Abort it
  std::atomic<bool> reconnect_{false};
  int64_t lastDownload_ = 0;  // thread's own: when the last download finished
  WorkerThread thread_{[this] {
    connection_.Abort();
    if (Stopping()) pauser_.Wake();
  }};
};

}  // namespace fw::session
