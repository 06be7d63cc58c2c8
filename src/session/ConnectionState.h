// The live connection's state, as the connection indicator and the windows read it.
#pragma once

#include <cstdint>
#include <string>

namespace fw::session {

enum class ConnectionState : int32_t {
  Waiting = 0,
  Connected = 1,
  Failed = 2,
  Disabled = 3,
  InvalidLogin = 4,
  OldVersion = 5,
  ServerBusy = 6,
};

// What the windows show about the live connection besides its state: why it is not connected
// and since when.
struct SessionStatus {
  ConnectionState state = ConnectionState::Waiting;
  int32_t loginCode = -1;      // the last login's answer; -1 before the first login
  bool connectFailed = false;  // the last attempt ended before a login (no server reached)
  int64_t since = 0;           // seconds since 1970 the session last became, or stopped being, connected; 0 never
};

// A login refused: the last attempt reached the server, its answer was not "ok", and the session
// is not connected.
inline bool LoginRefused(const SessionStatus& s) {
  return s.state != ConnectionState::Connected && !s.connectFailed && s.loginCode > 0;
}

// Why the session is not connected, in the journal's words ("invalid account", "server not
// reached", ...); "" when connected.
std::string DisconnectReason(const SessionStatus& status);

// The connection indicator's label of a state ("Waiting", "Network Status", ...); "" for any
// value outside the enumeration.
const char* ConnectionStateText(ConnectionState state);

}  // namespace fw::session
