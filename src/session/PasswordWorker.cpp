#include "session/PasswordWorker.h"

#include "link/ConnectionChannel.h"
#include "link/Requests.h"

namespace fw::session {

PasswordWorker::PasswordWorker(core::SharedServerSettings& settings, Report report)
    : settings_(settings), job_(std::move(report), link::Result::Error) {}

PasswordWorker::~PasswordWorker() { job_.Stop(); }

bool PasswordWorker::Begin(const std::string& oldPassword, const std::string& newPassword) {
  return job_.Begin([this, old = oldPassword.substr(0, kPasswordLimit),
                     changed = newPassword.substr(0, kPasswordLimit)](link::ServerConnection& connection) {
    connection.Close();
    link::Result result = OpenSession(connection, settings_.Get(), old.c_str());
    if (result == link::Result::Ok) {
      link::ConnectionChannel channel(connection);
      if (!link::ChangePassword(channel, changed)) result = link::Result::Error;
    }
    connection.Close();
    return result;
  });
}

}  // namespace fw::session
