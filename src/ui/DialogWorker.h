// One short-lived connection on a thread of its own for a dialog (password change, demo
// registration). Start, Running, Result and the destructor are for the dialog's (UI) thread.
// The body runs on the worker with the worker's connection; the result comes back as a queued
// call on the UI thread that first checks that the dialog still exists.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

#include "link/ServerConnection.h"

namespace fw::ui {

class DialogWorker {
 public:
  using Body = std::function<int(link::ServerConnection&)>;
  using Done = std::function<void(int result)>;

  DialogWorker() = default;
  // Closes the connection so that a blocked call returns, then waits for the thread.
  ~DialogWorker();
  DialogWorker(const DialogWorker&) = delete;
  DialogWorker& operator=(const DialogWorker&) = delete;

  // False while an earlier attempt still runs.
  bool Start(QObject* receiver, Body body, Done done);
  bool Running() const { return running_.load(); }
  // 2 before the first attempt.
  int Result() const { return result_.load(); }
  // Any thread: a blocked connect or receive of the attempt fails at once.
  void Abort() { connection_.Abort(); }

 private:
  link::ServerConnection connection_;  // the worker thread's while it runs
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> result_{2};
};

}  // namespace fw::ui
