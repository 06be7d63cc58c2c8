#include "session/RegistrationWorker.h"

#include "link/ConnectionChannel.h"

namespace fw::session {

RegistrationWorker::RegistrationWorker(core::SharedServerSettings& settings, Report report)
    : settings_(settings), report_(std::move(report)), job_([this](const Outcome& outcome) {
        if (report_ && !cancel_.load()) report_(outcome.result);
      }) {}

RegistrationWorker::~RegistrationWorker() { job_.Stop(); }

bool RegistrationWorker::Begin(const link::RegistrationRecord& record) {
  if (job_.Running()) return false;
  job_.Join();
  // Each attempt starts uncancelled; a cancelled one must not silence the next.
  cancel_ = false;
  return job_.Begin([this, record](link::ServerConnection& connection) {
    Outcome outcome{link::Result::Error, record};
    connection.Close();
    if (!cancel_.load() && ConnectTo(connection, settings_.Get())) {
      link::ConnectionChannel channel(connection);
      outcome.result = link::RegisterDemo(channel, outcome.record);
      connection.Close();
    }
    return outcome;
  });
}

void RegistrationWorker::Cancel() {
  cancel_ = true;
  job_.Abort();
}

}  // namespace fw::session
