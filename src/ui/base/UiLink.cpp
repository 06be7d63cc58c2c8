/*
 * Answers every query from the installed function if there is one and from a fallback otherwise,
 * so an empty link still gives usable values: Waiting, the global byte counter and steady-clock
 * milliseconds.
 */
#include "ui/base/UiLink.h"

#include <chrono>

#include "link/ServerConnection.h"

namespace fw::ui {

session::ConnectionState UiLink::State() const {
  return connectionState ? connectionState() : session::ConnectionState::Waiting;
}

session::SessionStatus UiLink::Status() const {
  if (status) return status();
  session::SessionStatus s;
  s.state = State();
  return s;
}

uint32_t UiLink::BytesReceived() const { return bytesReceived ? bytesReceived() : link::BytesReceived.load(); }

int64_t UiLink::NowMs() const {
  if (tickMs) return tickMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace fw::ui
