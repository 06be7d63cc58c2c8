// The live connection's state, as the connection indicator and the windows read it.
#pragma once

#include <cstdint>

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

// The connection indicator's label of a state ("Waiting", "Network Status", ...); "" for any
// value outside the enumeration.
const char* ConnectionStateText(ConnectionState state);

}  // namespace fw::session
