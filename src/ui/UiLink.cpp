/*
 * Forwards the windows' link calls to the functions held in one shared UiLink. Where none is
 * installed, the state is 0, the byte count comes from the transport's counter and a reconnect
 * does nothing.
 */
#include "ui/UiLink.h"

#include "link/ServerConnection.h"

namespace fw::ui {

UiLink& Link() {
  static UiLink link;
  return link;
}

int ConnectionState() { return Link().connectionState ? Link().connectionState() : 0; }

uint32_t BytesReceived() {
  return Link().bytesReceived ? Link().bytesReceived() : link::BytesReceived.load();
}

void ReconnectNow() {
  if (Link().reconnectNow) Link().reconnectNow();
}

const char* ConnectionStateText(int state) {
  static const char* const texts[] = {"Waiting",       "Network Status", "Failed",        "Disabled",
                                      "Invalid login", "Old version",    "Server is busy"};
  // State 2 gives "Failed"; -1 or 7 gives an empty text.
  return state >= 0 && state < 7 ? texts[state] : "";
}

}  // namespace fw::ui
