#include "ui/InternalMessage.h"

#include <QCoreApplication>
#include <mutex>

#include "core/Notify.h"

namespace fw::ui {

namespace {
std::mutex g_targetMutex;
QObject* g_target = nullptr;  // guarded by g_targetMutex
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
}

void InstallNotificationSink() {
  InternalEvent::Type();
  core::SetNotificationSink([](int code, long param) {
    // The frame clears itself under the same mutex before it dies, so no event reaches a
    // deleted receiver; a notification before the frame exists is dropped.
    std::lock_guard<std::mutex> lock(g_targetMutex);
    PostInternal(g_target, code, param);
  });
}

}  // namespace fw::ui
