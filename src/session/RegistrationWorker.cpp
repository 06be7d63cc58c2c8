#include "session/RegistrationWorker.h"

#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"

namespace fw::session {

RegistrationWorker::RegistrationWorker(core::SharedServerSettings& settings, Report report)
    : settings_(settings), report_(std::move(report)) {
  thread_.SetInitialExitCode(link::Code(link::Result::Error));
}

RegistrationWorker::~RegistrationWorker() { thread_.Stop(); }

bool RegistrationWorker::Begin(const link::RegistrationRecord& record) {
  if (thread_.Running()) return false;
  thread_.Join();
  record_ = record;
  // Each attempt starts uncancelled; a cancelled one must not silence the next.
  cancel_ = false;
  return thread_.Start([this] { return Run(); },
                       [this](int result) {
                         if (report_ && !cancel_.load()) report_(result);
                       });
}

void RegistrationWorker::Cancel() {
  cancel_ = true;
  thread_.Abort();
}

int RegistrationWorker::Run() {
  int result = link::Code(link::Result::Error);
  connection_.Close();
  const core::ServerSettings settings = settings_.Get();
  connection_.SetProxy(settings.Proxy());
  if (!cancel_.load() && connection_.Connect(settings.Host().c_str(), settings.Port())) {
    link::ConnectionChannel channel(connection_);
    result = link::RegisterDemo(channel, record_);
    connection_.Close();
  }
  return result;
}

}  // namespace fw::session
