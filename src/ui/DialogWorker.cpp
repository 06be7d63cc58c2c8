#include "ui/DialogWorker.h"

#include <QCoreApplication>
#include <QPointer>
#include <chrono>
#include <memory>

namespace fw::ui {

DialogWorker::~DialogWorker() {
  // An abort that lands between the close and the connect of the body is forgotten by that
  // connect, so it is repeated while the body runs.
  while (running_.load()) {
    connection_.Abort();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (thread_.joinable()) thread_.join();
}

bool DialogWorker::Start(QObject* receiver, Body body, Done done) {
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();
  // Made here, on the UI thread; the worker only carries it to the queued call.
  auto guard = std::make_shared<QPointer<QObject>>(receiver);
  running_ = true;
  thread_ = std::thread([this, guard, body = std::move(body), done = std::move(done)]() mutable {
    const int result = body(connection_);
    result_ = result;
    running_ = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, done = std::move(done), result] {
          if (*guard && done) done(result);
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace fw::ui
