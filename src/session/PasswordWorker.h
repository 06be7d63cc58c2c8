// The Change Password dialog's worker: connect, log in with the old password, send the new one.
// Begin, Join, Stop and Result are for the dialog's (UI) thread; Abort for any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/ServerSettings.h"
#include "session/LinkJob.h"

namespace fw::session {

class PasswordWorker {
 public:
  static constexpr size_t kPasswordLimit = 15;  // each half of the request area is 16 bytes

  // report(result) on the worker thread once the attempt has ended.
  using Report = std::function<void(link::Result result)>;

  PasswordWorker(core::SharedServerSettings& settings, Report report);
  ~PasswordWorker();
  PasswordWorker(const PasswordWorker&) = delete;
  PasswordWorker& operator=(const PasswordWorker&) = delete;

  // False while the previous attempt runs (the dialog beeps) or when no thread can be created.
  bool Begin(const std::string& oldPassword, const std::string& newPassword);
  // Ok changed; NoConnection; the login's refusal; Error for a refused change or before any
  // attempt. Nothing while an attempt runs.
  std::optional<link::Result> Result() const {
    if (job_.Running()) return std::nullopt;
    return job_.Result();
  }
  bool Running() const { return job_.Running(); }
  void Join() { job_.Join(); }
  void Stop() { job_.Stop(); }
  void Abort() const { job_.Abort(); }

 private:
  core::SharedServerSettings& settings_;
  LinkJob<link::Result> job_;
};

}  // namespace fw::session
