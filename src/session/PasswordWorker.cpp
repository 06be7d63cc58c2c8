#include "session/PasswordWorker.h"

#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/Requests.h"

namespace fw::session {

PasswordWorker::PasswordWorker(core::SharedServerSettings& settings, Report report)
    : settings_(settings), report_(std::move(report)) {
  thread_.SetInitialExitCode(link::Code(link::Result::Error));
}

PasswordWorker::~PasswordWorker() { thread_.Stop(); }

bool PasswordWorker::Begin(const std::string& oldPassword, const std::string& newPassword) {
  if (thread_.Running()) return false;
  thread_.Join();
  old_ = oldPassword.substr(0, kPasswordLimit);
  new_ = newPassword.substr(0, kPasswordLimit);
  return thread_.Start([this] { return Run(); },
                       [this](int result) {
                         if (report_) report_(result);
                       });
}

int PasswordWorker::Run() {
  connection_.Close();
  const core::ServerSettings settings = settings_.Get();
  connection_.SetProxy(settings.Proxy());
  if (!connection_.Connect(settings.Host().c_str(), settings.Port())) return link::Code(link::Result::NoConnection);
  int result = connection_.Login(settings.Account(), old_.c_str());
  if (result == link::Code(link::Result::Ok)) {
    link::ConnectionChannel channel(connection_);
    if (!link::ChangePassword(channel, new_)) result = link::Code(link::Result::Error);
  }
  connection_.Close();
  return result;
}

}  // namespace fw::session
