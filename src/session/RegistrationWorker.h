// The Open Demo Account wizard's worker: connect to the stored server and register, without
// login. Begin, Cancel, Join, Stop and Record are for the wizard's (UI) thread.
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "core/ServerSettings.h"
#include "link/Registration.h"
#include "session/LinkJob.h"

namespace fw::session {

class RegistrationWorker {
 public:
  // report(result) on the worker thread, unless the attempt was cancelled.
  using Report = std::function<void(link::Result result)>;

  RegistrationWorker(core::SharedServerSettings& settings, Report report);
  ~RegistrationWorker();
  RegistrationWorker(const RegistrationWorker&) = delete;
  RegistrationWorker& operator=(const RegistrationWorker&) = delete;

  // False while an attempt runs or when no thread can be created.
  bool Begin(const link::RegistrationRecord& record);
  // The attempt reports nothing; its blocked connect or receive ends at once.
  void Cancel();
  bool Cancelled() const { return cancel_.load(); }
  // Ok opened; Error for no connection or a malformed answer; else the server's refusal. Error
  // before any attempt; nothing while one runs.
  std::optional<link::Result> Result() const {
    if (job_.Running()) return std::nullopt;
    return job_.Result().result;
  }
  bool Running() const { return job_.Running(); }
  void Join() { job_.Join(); }
  void Stop() { job_.Stop(); }
  // After Ok: the record with the new account number and password.
  const link::RegistrationRecord& Record() const { return job_.Result().record; }

 private:
  struct Outcome {
    link::Result result = link::Result::Error;
    link::RegistrationRecord record;
  };

  core::SharedServerSettings& settings_;
  const Report report_;
  std::atomic<bool> cancel_{false};
  LinkJob<Outcome> job_;
};

}  // namespace fw::session
