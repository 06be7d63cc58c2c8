/*
 * Connects to the settings' server and logs in, giving a failed connect and a refused login as one
 * kind of result code.
 */
#include "session/LinkJob.h"

namespace fw::session {

bool ConnectTo(link::ServerConnection& connection, const core::ServerSettings& settings) {
  connection.SetProxy(settings.Proxy());
  return connection.Connect(settings.Host().c_str(), settings.Port()) != 0;
}

int OpenSession(link::ServerConnection& connection, const core::ServerSettings& settings, const char* password) {
  if (!ConnectTo(connection, settings)) return link::Code(link::Result::NoConnection);
  const std::string stored = password ? std::string() : settings.Password();
  const int login = connection.Login(settings.Account(), password ? password : stored.c_str());
  // Closed on refusal, so that a later IsOpen() test does not take this connection for a logged-in
  // one.
  if (login != link::Code(link::Result::Ok)) connection.Close();
  return login;
}

}  // namespace fw::session
