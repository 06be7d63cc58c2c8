#include "ui/base/InternalMessage.h"

#include <QCoreApplication>
#include <array>
#include <atomic>
#include <mutex>

#include "core/Notify.h"

namespace fw::ui {

namespace {
// A code without a value whose handlers read the latest state of a store: while one such event
// waits in the queue, another would only repeat it (a flood of ticks would otherwise grow the
// queue without end). Code 12 is a user's request and is never merged.
constexpr int kMergedCodes = 32;

bool Merges(int code, long param) {
  return param == 0 && code >= 0 && code < kMergedCodes && code != core::NotifyNewOrder;
}
}  // namespace

struct NotificationRoute::State {
  std::mutex mutex;
  QObject* receiver = nullptr;  // guarded by mutex; null once the route is gone
  std::array<std::atomic<bool>, kMergedCodes> waiting{};
};

QEvent::Type InternalEvent::Type() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

void PostInternal(QObject* receiver, int code, long param) {
  if (receiver) QCoreApplication::postEvent(receiver, new InternalEvent(code, param));
}

NotificationRoute::NotificationRoute(core::NotificationBox& box, QObject* receiver)
    : box_(box), state_(std::make_shared<State>()) {
  InternalEvent::Type();
  state_->receiver = receiver;
  box_.SetSink([state = state_](int code, long param) {
    // The route clears the receiver under the same mutex before it dies, so no event reaches a
    // deleted receiver.
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->receiver) return;
    if (Merges(code, param) && state->waiting[size_t(code)].exchange(true)) return;
    PostInternal(state->receiver, code, param);
  });
}

NotificationRoute::~NotificationRoute() {
  box_.SetSink(nullptr);
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->receiver = nullptr;
}

void NotificationRoute::Taken(int code) {
  if (code >= 0 && code < kMergedCodes) state_->waiting[size_t(code)] = false;
}

}  // namespace fw::ui
