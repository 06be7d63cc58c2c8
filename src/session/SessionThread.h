// The live connection: connect, log in, fetch symbols and account, subscribe, then read pushed
// quotes, ticks, account, mail and news until the link breaks, and start over until shutdown.
// Start, ReconnectNow, Abort and Stop are for the owner (the UI thread); State is read anywhere.
// The thread alone writes the state and the connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "alerts/MailStore.h"
#include "alerts/NewsStore.h"
#include "core/AccountsList.h"
#include "core/Notify.h"
#include "core/Records.h"
#include "core/ServerSettings.h"
#include "history/HistoryCenter.h"
#include "link/ServerConnection.h"
#include "market/SecuritiesDatabase.h"
#include "session/ConnectionState.h"
#include "session/ThreadTimings.h"
#include "session/WorkerThread.h"
#include "trading/TradeEvents.h"
#include "trading/TradeTable.h"

namespace fw::session {

// The stores the session feeds, and where it tells the main window what changed.
struct SessionStores {
  core::SharedServerSettings& settings;
  market::SecuritiesDatabase& securities;
  history::HistoryCenter& history;
  trading::TradeTable& trades;
  core::AccountsList& accounts;
  alerts::MailStore& mail;
  alerts::NewsStore& news;
  const core::NotificationBox& notices;
};

// Plays a sound event; empty means core::PlaySoundEvent (tests record instead).
using SoundHook = std::function<void(int event)>;
// Gets the stops, take profits and pending orders that executed, on the session thread, with no
// lock held; the program turns them into notifications.
using TradeEventHook = std::function<void(std::vector<trading::TradeEvent> events)>;

class SessionThread {
 public:
  static constexpr int kPingInterval = 121;  // seconds

  SessionThread(SessionStores stores, ThreadTimings timings = {}, SoundHook sound = {},
                TradeEventHook tradeEvents = {});
  ~SessionThread();
  SessionThread(const SessionThread&) = delete;
  SessionThread& operator=(const SessionThread&) = delete;

  // Starts the thread once; false when it cannot be created.
  bool Start();
  // Drops the live connection; the thread reconnects with the settings of that moment. A request
  // that lands while the thread is between reading the settings and connecting is not lost.
  void ReconnectNow() {
    reconnects_.fetch_add(1);
    connection_.Abort();
  }
  // Shutdown, after the stop flag is set: a blocked connect or receive returns at once.
  void Abort() { connection_.Abort(); }
  // Asks the thread to end without waiting (also used by tests from inside a hook).
  void RequestStop();
  // Asks the thread to end, then waits for it, aborting its connection while it waits.
  void Stop();
  bool Running() const { return thread_.Running(); }

  ConnectionState State() const { return state_.load(); }
  // The state with the last login's answer and the time connectedness last changed.
  SessionStatus Status() const;

 private:
  int Run();
  bool Stopping() const;
  // One pass of the outer loop; false when the loop must end.
  void Cycle(bool& armed);
  void FeedLoop();
  // True when a reconnect was asked for since this cycle read the settings.
  bool Outdated() const { return reconnects_.load() != cycleReconnects_; }
  // Handles one pushed message; false when the feed must end.
  bool Dispatch(uint8_t message);
  void SetState(ConnectionState state);
  // The outcome of one attempt, kept for Status: the login's answer, or nothing when the connect
  // failed.
  void SetAttempt(std::optional<link::Result> login);
  void Sound(int event) const;
  void ReportTradeEvents(std::vector<trading::TradeEvent> events) const;

  SessionStores stores_;
  const ThreadTimings timings_;
  const SoundHook sound_;
  const TradeEventHook tradeEventHook_;
  Pauser pauser_;
  std::atomic<ConnectionState> state_{ConnectionState::Waiting};
  std::atomic<bool> stop_{false};
  mutable std::mutex statusMutex_;
  SessionStatus status_;                       // guarded by statusMutex_ (its state is unused: state_ is the one)
  std::atomic<uint64_t> reconnects_{0};        // ReconnectNow calls; the thread compares its cycle's count
  uint64_t cycleReconnects_ = 0;               // thread's own: the count the settings were read at
  link::ServerConnection connection_;          // the thread's; others only Abort it
  int64_t lastPing_ = 0;                       // thread's own: seconds of the last ping, 0 at start
  std::vector<core::TickRecord> ticks_;        // thread's own
  std::vector<core::PriceUpdate> tickPrices_;  // thread's own
  int32_t account_ = 0;                        // thread's own: the account of the last login
  trading::TradeEventDetector tradeEvents_;    // thread's own
  WorkerThread thread_{[this] {
    connection_.Abort();
    if (Stopping()) pauser_.Wake();
  }};
};

}  // namespace fw::session
