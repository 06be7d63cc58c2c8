/*
 * Puts the live connection's state into words: one fixed label per state, and a reason taken from
 * the first status field that explains the lost link.
 */
#include "session/ConnectionState.h"

#include "link/ResultCodes.h"

namespace fw::session {

const char* ConnectionStateText(ConnectionState state) {
  switch (state) {
    case ConnectionState::Waiting: return "Waiting";
    case ConnectionState::Connected: return "Network Status";
    case ConnectionState::Failed: return "Failed";
    case ConnectionState::Disabled: return "Disabled";
    case ConnectionState::InvalidLogin: return "Invalid login";
    case ConnectionState::OldVersion: return "Old version";
    case ConnectionState::ServerBusy: return "Server is busy";
  }
  return "";
}

std::string DisconnectReason(const SessionStatus& status) {
  if (status.state == ConnectionState::Connected) return "";
  // Tested before the login code, which may still hold an earlier login's answer: connectFailed
  // with loginCode 0 gives "server not reached", not "connection lost".
  if (status.connectFailed) return "server not reached";
  if (status.loginCode > 0) return link::ResultText(status.loginCode);
  if (status.loginCode == 0) return "connection lost";
  return "not logged in yet";
}

}  // namespace fw::session
