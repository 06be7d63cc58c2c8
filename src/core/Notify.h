// The stop flag set once at shutdown, and the sink through which threads post notification codes
// to the main window. Thread-safe.
#pragma once

#include <functional>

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
// Installed by the application before any thread starts; tests install a recorder.
void SetNotificationSink(NotificationSink sink);
// Posts nothing once the stop flag is set.
void PostNotification(int code, long param = 0);

}  // namespace fw::core
