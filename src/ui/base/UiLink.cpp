#include "ui/base/UiLink.h"

#include "link/ServerConnection.h"

namespace fw::ui {

UiLink& Link() {
  static UiLink link;
  return link;
}

session::ConnectionState ConnectionState() {
  return Link().connectionState ? Link().connectionState() : session::ConnectionState::Waiting;
}

bool Connected() { return ConnectionState() == session::ConnectionState::Connected; }

uint32_t BytesReceived() { return Link().bytesReceived ? Link().bytesReceived() : link::BytesReceived.load(); }

void ReconnectNow() {
  if (Link().reconnectNow) Link().reconnectNow();
}

}  // namespace fw::ui
