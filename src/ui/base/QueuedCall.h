// How a session worker's report reaches a window: as a queued call on the UI thread that first
// checks that the window still exists, so a window closed meanwhile gets nothing. QueuedCall is
// made on the UI thread; the function it returns may be called on any thread.
#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <functional>
#include <memory>
#include <type_traits>

namespace fw::ui {

template <class... Args>
std::function<void(Args...)> QueuedCall(QObject* receiver, std::type_identity_t<std::function<void(Args...)>> onUi) {
  // The pointer is made and read on the UI thread only; the worker merely carries it along.
  auto guard = std::make_shared<QPointer<QObject>>(receiver);
  return [guard, onUi = std::move(onUi)](Args... args) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, onUi, args...] {
          if (*guard) onUi(args...);
        },
        Qt::QueuedConnection);
  };
}

}  // namespace fw::ui
