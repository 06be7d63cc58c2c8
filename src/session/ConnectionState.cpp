#include "session/ConnectionState.h"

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

}  // namespace fw::session
