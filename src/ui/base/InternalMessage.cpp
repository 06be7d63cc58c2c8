#include "ui/base/InternalMessage.h"

#include <QCoreApplication>
#include <array>
#include <atomic>
#include <mutex>

#include "core/Notify.h"

namespace fw::ui {

namespace {
std::mutex g_targetMutex;
QObject* g_target = nullptr;  // guarded by g_targetMutex

// A code without a value whose handlers read the latest state of a store: while one such event
// waits in the queue, another would only repeat it (a flood of ticks would otherwise grow the
// queue without end). Code 12 is a user's request and is never merged.
constexpr int kMergedCodes = 32;
std::array<std::atomic<bool>, kMergedCodes> g_waiting{};

bool Merges(int code, long param) {
  return param == 0 && code >= 0 && code < kMergedCodes && code != core::NotifyNewOrder;
}
}  // namespace

QEvent::Type InternalEvent::Type() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

void PostInternal(QObject* receiver, int code, long param) {
  if (receiver) QCoreApplication::postEvent(receiver, new InternalEvent(code, param));
}

void SetNotificationTarget(QObject* frame) {
  std::lock_guard<std::mutex> lock(g_targetMutex);
  g_target = frame;
  // Events queued for an earlier frame died with it.
  for (auto& waiting : g_waiting) waiting = false;
}

void NotificationTaken(int code) {
  if (code >= 0 && code < kMergedCodes) g_waiting[size_t(code)] = false;
}

void InstallNotificationSink() {
  InternalEvent::Type();
  core::SetNotificationSink([](int code, long param) {
    // The frame clears itself under the same mutex before it dies, so no event reaches a
    // deleted receiver; a notification before the frame exists is dropped.
    std::lock_guard<std::mutex> lock(g_targetMutex);
    if (!g_target) return;
    if (Merges(code, param) && g_waiting[size_t(code)].exchange(true)) return;
    PostInternal(g_target, code, param);
  });
}

}  // namespace fw::ui
