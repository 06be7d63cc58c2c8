/*
 * Holds the process-wide stop flag and the one notification sink. Posting checks the flag first,
 * then calls whichever sink is installed; with none installed the code is dropped.
 */
#include "core/Notify.h"

#include <atomic>
#include <mutex>

namespace fw::core {
namespace {
std::atomic<bool> g_stop{false};
std::mutex g_sinkMutex;
NotificationSink g_sink;  // guarded by g_sinkMutex
}  // namespace

bool StopFlag() { return g_stop.load(); }
void SetStopFlag() { g_stop = true; }
void ClearStopFlagForTests() { g_stop = false; }

void SetNotificationSink(NotificationSink sink) {
  std::lock_guard<std::mutex> hold(g_sinkMutex);
  g_sink = std::move(sink);
}

void PostNotification(int code, long param) {
  if (g_stop) return;
  NotificationSink sink;
  {
    // The sink is copied and then called outside the mutex, so it may itself post or replace the
    // sink without deadlock.
    std::lock_guard<std::mutex> hold(g_sinkMutex);
    sink = g_sink;
  }
  if (sink) sink(code, param);
}

}  // namespace fw::core
