// The clock and the pauses of the long-lived link threads (session, history download). Tests
// inject both so that the 5-second, 60-second and 121-second rules run in milliseconds.
// A Pauser belongs to one thread; Wake may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "link/ServerConnection.h"

namespace fw::session {

struct ThreadTimings {
  using Now = std::function<int64_t()>;
  using Sleep = std::function<void(std::chrono::milliseconds)>;
  Now now;      // seconds since 1970; empty: the system clock
  Sleep sleep;  // empty: a real wait that Wake() cuts short at shutdown
  // The session feed's idle pause; a message that arrives during it ends it at once.
  std::chrono::milliseconds feedIdle{100};
  // Tests only: runs on the session thread between reading the settings and connecting.
  std::function<void()> beforeConnect;
};

// Reads the injected clock, or the system clock.
int64_t NowSeconds(const ThreadTimings& timings);

class Pauser {
 public:
  explicit Pauser(ThreadTimings::Sleep sleep) : sleep_(std::move(sleep)) {}
  Pauser(const Pauser&) = delete;
  Pauser& operator=(const Pauser&) = delete;

  void Pause(std::chrono::milliseconds duration);
  // A pause that ends as soon as `connection` has something to read (or is aborted); `ready`
  // tells which. An injected sleep stands for the whole pause when nothing is there at once, so
  // tests keep moving their clock with it. False when the connection is gone.
  bool PauseUntilReadable(link::ServerConnection& connection, std::chrono::milliseconds duration, int& ready);
  // Ends the pause in progress and every later one (the owner is stopping). An injected sleep is
  // not interrupted: the test that injected it decides how long it lasts.
  void Wake();

 private:
  const ThreadTimings::Sleep sleep_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;  // guarded by mutex_
};

}  // namespace fw::session
