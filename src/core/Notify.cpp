/*
 * Holds one stop flag for the whole process and hands posted codes to the current sink until that
 * flag is set.
 */
#include "core/Notify.h"

#include <atomic>

namespace fw::core {
namespace {
std::atomic<bool> g_stop{false};
}  // namespace

bool StopFlag() { return g_stop.load(); }
void SetStopFlag() { g_stop = true; }
void ClearStopFlagForTests() { g_stop = false; }

void NotificationBox::SetSink(NotificationSink sink) {
  std::lock_guard<std::mutex> hold(mutex_);
  sink_ = std::move(sink);
}

void NotificationBox::Post(int code, long param) const {
  if (g_stop) return;
  NotificationSink sink;
  {
    // The sink is called on a copy after the lock is released, so it may itself call SetSink or
    // Post without deadlock.
    std::lock_guard<std::mutex> hold(mutex_);
    sink = sink_;
  }
  if (sink) sink(code, param);
}

}  // namespace fw::core
