// What the windows need from the link layer: the connection state, the received-bytes counter,
// the reconnect and the network indicator's clock. The terminal fills it from its session; a
// test fills its own; an empty one is a terminal that never connects. Copies share the
// indicator's memory, so every command bar of one terminal follows the same counter.
// UI thread only, except State and Status (any thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "session/ConnectionState.h"

namespace fw::ui {

struct UiLink {
  std::function<session::ConnectionState()> connectionState;  // Waiting when absent
  std::function<session::SessionStatus()> status;             // the state alone when absent
  std::function<uint32_t()> bytesReceived;                    // the transport's counter when absent
  std::function<void()> reconnectNow;                         // drops both long-lived connections
  std::function<int64_t()> tickMs;                            // the steady clock when absent

  // The counter value the indicator last saw change, and when.
  struct IndicatorMemory {
    uint32_t lastBytes = 0;
    int64_t lastTick = 0;
  };
  std::shared_ptr<IndicatorMemory> indicator = std::make_shared<IndicatorMemory>();

  session::ConnectionState State() const;
  session::SessionStatus Status() const;
  // Whether the live connection is logged in.
  bool Connected() const { return State() == session::ConnectionState::Connected; }
  uint32_t BytesReceived() const;
  int64_t NowMs() const;
  void Reconnect() const {
    if (reconnectNow) reconnectNow();
  }
};

using session::ConnectionStateText;

}  // namespace fw::ui
