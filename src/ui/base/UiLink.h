// What the windows need from the link layer: the connection state, the received-bytes counter
// and the reconnect. The program installs the session's functions; tests set their own.
// UI thread only, except ConnectionState (any thread).
#pragma once

#include <cstdint>
#include <functional>

#include "session/ConnectionState.h"

namespace fw::ui {

struct UiLink {
  std::function<session::ConnectionState()> connectionState;  // the session's; Waiting when absent
  std::function<uint32_t()> bytesReceived;                    // BytesReceived of the transport
  std::function<void()> reconnectNow;                         // drops both long-lived connections
};

UiLink& Link();
session::ConnectionState ConnectionState();
// Whether the live connection is logged in.
bool Connected();
uint32_t BytesReceived();
void ReconnectNow();

using session::ConnectionStateText;

}  // namespace fw::ui
