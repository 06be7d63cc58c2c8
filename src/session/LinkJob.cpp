#include "session/LinkJob.h"

namespace fw::session {

bool ConnectTo(link::ServerConnection& connection, const core::ServerSettings& settings) {
  connection.SetProxy(settings.Proxy());
  return connection.Connect(settings.Host().c_str(), settings.Port());
}

link::Result OpenSession(link::ServerConnection& connection, const core::ServerSettings& settings,
                         const char* password) {
  if (!ConnectTo(connection, settings)) return link::Result::NoConnection;
  const std::string stored = password ? std::string() : settings.Password();
  const link::Result login = connection.Login(settings.Account(), password ? password : stored.c_str());
  if (login != link::Result::Ok) connection.Close();
  return login;
}

}  // namespace fw::session
