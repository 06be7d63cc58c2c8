// The Open Demo Account wizard's worker: connect to the stored server and register, without
// login. Begin, Cancel, Join, Stop and Record are for the wizard's (UI) thread.
#pragma once

#include <atomic>
#include <functional>

#include "core/ServerSettings.h"
#include "link/Registration.h"
#include "session/LinkJob.h"

namespace fw::session {

class RegistrationWorker {
 public:
  // report(result) on the worker thread, unless the attempt was cancelled.
  using Report = std::function<void(int result)>;

  RegistrationWorker(core::SharedServerSettings& settings, Report report);
  ~RegistrationWorker();
  RegistrationWorker(const RegistrationWorker&) = delete;
  RegistrationWorker& operator=(const RegistrationWorker&) = delete;

  // False while an attempt runs or when no thread can be created.
  bool Begin(const link::RegistrationRecord& record);
  // The attempt reports nothing; its blocked connect or receive ends at once.
  void Cancel();
  bool Cancelled() const { return cancel_.load(); }
  // 0 opened; 2 no connection or a malformed answer; else the server's code. 2 before any attempt.
  int Result() const { return job_.Running() ? WorkerThread::kStillActive : job_.Result().result; }
  bool Running() const { return job_.Running(); }
  void Join() { job_.Join(); }
  void Stop() { job_.Stop(); }
  // After a result of 0: the record with the new account number and password.
  const link::RegistrationRecord& Record() const { return job_.Result().record; }

 private:
  struct Outcome {
    int result = 2;
    link::RegistrationRecord record;
  };

  core::SharedServerSettings& settings_;
  const Report report_;
  std::atomic<bool> cancel_{false};
  LinkJob<Outcome> job_;
};

}  // namespace fw::session
