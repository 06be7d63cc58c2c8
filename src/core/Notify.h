// The stop flag set once at shutdown, and the box through which a terminal's threads post
// notification codes to its main window. Thread-safe.
#pragma once

#include <functional>
#include <mutex>

namespace fw::core {

// Notification codes posted to the main frame.
enum Notification : int {
  NotifySymbols = 1,
  NotifyQuotes = 3,
  NotifyAccounts = 6,
  NotifyConnection = 7,
  NotifyAccount = 8,
  NotifyClosedTrades = 9,
  NotifyMail = 10,
  NotifyNews = 11,
  NotifyNewOrder = 12,
  NotifyIndicator = 19,
  NotifyHistoryData = 17,
  // The names the session thread's table uses for the same codes.
  NotifyState = NotifyConnection,
  NotifyTrades = NotifyAccount,
  NotifyHistory = NotifyClosedTrades,
};

bool StopFlag();
void SetStopFlag();
void ClearStopFlagForTests();

using NotificationSink = std::function<void(int code, long param)>;

// One per terminal, handed to whatever posts; the main window (or a test's recorder) sets the sink.
class NotificationBox {
 public:
  void SetSink(NotificationSink sink);
  // Posts nothing once the stop flag is set, or while no sink is set.
  void Post(int code, long param = 0) const;

 private:
  mutable std::mutex mutex_;
  NotificationSink sink_;  // guarded by mutex_
};

}  // namespace fw::core
