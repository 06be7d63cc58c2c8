// The internal message: a notification code and a value posted to the main frame, which hands
// it on to its panes. Posting is thread-safe; the events are handled on the UI thread.
#pragma once

#include <QEvent>
#include <QObject>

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

// The receiver of every PostNotification of the process (the main frame while it exists).
// Any thread may post; SetNotificationTarget is for the UI thread.
void SetNotificationTarget(QObject* frame);
// Installs the core sink that posts to the notification target. A code posted without a value
// while the same code still waits unhandled is not posted again.
void InstallNotificationSink();
// The target calls this as it starts handling a notification, before it reads any store, so that
// a change made from then on posts the code anew.
void NotificationTaken(int code);

}  // namespace fw::ui
