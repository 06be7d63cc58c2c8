// The internal message: a notification code and a value posted to the main frame, which hands
// it on to its panes. Posting is thread-safe; the events are handled on the UI thread.
#pragma once

#include <QEvent>
#include <QObject>
#include <memory>

#include "core/Notify.h"

namespace fw::ui {

class InternalEvent : public QEvent {
 public:
  InternalEvent(int code, long param) : QEvent(Type()), code_(code), param_(param) {}
  int code() const { return code_; }
  long param() const { return param_; }
  // Registered once for the process ("Fernwright_Internal_Message").
  static QEvent::Type Type();

 private:
  int code_;
  long param_;
};

// Posts the message to `receiver`, never handling it synchronously.
void PostInternal(QObject* receiver, int code, long param = 0);

// While it lives, what is posted to `box` reaches `receiver` (the main frame) as InternalEvents. A
// code posted without a value while the same code still waits unhandled is not posted again. Made
// and destroyed on the UI thread; any thread may post to the box.
class NotificationRoute {
 public:
  NotificationRoute(core::NotificationBox& box, QObject* receiver);
  ~NotificationRoute();
  NotificationRoute(const NotificationRoute&) = delete;
  NotificationRoute& operator=(const NotificationRoute&) = delete;
  // The receiver calls this as it starts handling a notification, before it reads any store, so
  // that a change made from then on posts the code anew.
  void Taken(int code);

  struct State;

 private:
  core::NotificationBox& box_;
  std::shared_ptr<State> state_;
};

}  // namespace fw::ui
