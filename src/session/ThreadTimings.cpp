/*
 * Gives the link threads their time and waits, from injected functions or else from the system.
 */
#include "session/ThreadTimings.h"

#include <ctime>

namespace fw::session {

int64_t NowSeconds(const ThreadTimings& timings) { return timings.now ? timings.now() : int64_t(std::time(nullptr)); }

void Pauser::Pause(std::chrono::milliseconds duration) {
  if (sleep_) {
    sleep_(duration);
    return;
  }
  std::unique_lock<std::mutex> hold(mutex_);
  // The predicate ends the wait at once when Wake came first, and keeps a spurious wakeup from
  // ending it early.
  wake_.wait_for(hold, duration, [this] { return woken_; });
}

bool Pauser::PauseUntilReadable(link::ServerConnection& connection, std::chrono::milliseconds duration, int& ready) {
  ready = 0;
  if (sleep_) {
    if (!connection.IsReadable(ready)) return false;
    if (!ready) sleep_(duration);
    return true;
  }
  return connection.IsReadable(ready, int(duration.count()));
}

void Pauser::Wake() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Stays true for good, so later waits here return immediately.
    woken_ = true;
  }
  wake_.notify_all();
}

}  // namespace fw::session
