// What the windows need from the link layer: the connection state, the received-bytes counter
// and the reconnect. The program installs the session's functions; tests set their own.
// UI thread only, except ConnectionState (any thread).
#pragma once

#include <cstdint>
#include <functional>

namespace fw::ui {

struct UiLink {
  std::function<int()> connectionState;   // ConnectionState of the session, 0 when absent
  std::function<uint32_t()> bytesReceived;  // BytesReceived of the transport
  std::function<void()> reconnectNow;     // drops both long-lived connections
};

UiLink& Link();
int ConnectionState();
uint32_t BytesReceived();
void ReconnectNow();

// The indicator's text of a connection state ("Waiting", "Network Status", ...).
const char* ConnectionStateText(int state);

}  // namespace fw::ui
