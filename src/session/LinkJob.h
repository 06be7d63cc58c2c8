// Network work of a window in one shape: a body runs on a worker thread with a connection of the
// job's own and returns a value; the report hands that value over on the worker thread (the
// window layer makes it a queued call, so a closed window never gets it). Begin, Join, Stop and
// Result belong to the owner's thread, Result only while nothing runs; Abort to any thread.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/ServerSettings.h"
#include "link/ResultCodes.h"
#include "link/ServerConnection.h"
#include "session/WorkerThread.h"

namespace fw::session {

// Connects to the settings' server through their proxy. False when no connection could be made.
bool ConnectTo(link::ServerConnection& connection, const core::ServerSettings& settings);
// ConnectTo, then the login of the settings' account with `password` (the stored one when
// null). Ok logged in; NoConnection; otherwise the login's refusal, the connection closed.
link::Result OpenSession(link::ServerConnection& connection, const core::ServerSettings& settings,
                         const char* password = nullptr);

template <class R>
class LinkJob {
 public:
  using Body = std::function<R(link::ServerConnection&)>;
  using Report = std::function<void(const R&)>;

  // `initial` is the result before the first run.
  explicit LinkJob(Report report = {}, R initial = R{}) : report_(std::move(report)), result_(std::move(initial)) {}
  ~LinkJob() { thread_.Stop(); }
  LinkJob(const LinkJob&) = delete;
  LinkJob& operator=(const LinkJob&) = delete;

  // False while the previous body runs or when no thread can be created.
  bool Begin(Body body) {
    if (thread_.Running()) return false;
    thread_.Join();  // a finished run may still be reporting; the result is ours again after
    return thread_.Start(
        [this, body = std::move(body)] {
          result_ = body(connection_);
          return 0;
        },
        [this](int) {
          if (report_) report_(result_);
        });
  }
  bool Running() const { return thread_.Running(); }
  void Join() { thread_.Join(); }
  // Owner's end: wakes a blocked connect or receive and waits for the thread.
  void Stop() { thread_.Stop(); }
  void Abort() const { thread_.Abort(); }
  const R& Result() const { return result_; }

 private:
  const Report report_;
  link::ServerConnection connection_;
  R result_;  // written by a run, read after it
  WorkerThread thread_{[this] { connection_.Abort(); }};
};

}  // namespace fw::session
