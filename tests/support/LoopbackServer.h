// The one loopback listener behind every scripted peer and fake server of the tests: 127.0.0.1 at
// a free port, connections accepted one after another on a thread of its own and handed to the
// handler there. Construction, Join, Stop and destruction belong to the test's thread; the
// counters may be read from any thread.
#pragma once

#include <atomic>
#include <climits>
#include <functional>
#include <thread>

namespace fw::test {

class LoopbackServer {
 public:
  // Runs on the server's thread with a connected descriptor, which it owns (and closes), and the
  // connection's number from 0.
  using Handler = std::function<void(int fd, int index)>;

  struct Limits {
    // After this many connections the listener is closed: later connects are refused.
    int connections = INT_MAX;
    // Receive and send time-out of each accepted socket, so that a broken client never hangs a test
    // (0: none, for a handler that waits as long as the client stays).
    int socketTimeoutMs = 5000;
    // How long the listener waits for a further connection before it gives up by itself; below 0,
    // until Stop.
    int acceptWaitMs = -1;
  };

  explicit LoopbackServer(Handler handler) : LoopbackServer(std::move(handler), Limits{}) {}
  LoopbackServer(Handler handler, Limits limits);
  // Stop.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // Connections accepted, and handlers that have returned, so far.
  int Connections() const { return accepted_.load(); }
  bool Served() const { return served_.load() > 0; }
  // Waits (bounded, real time) until `n` connections were accepted.
  bool WaitForConnections(int n) const;

  // Waits until the listener gives up by itself (its connections served or its accept wait over).
  void Join();
  // Accepts nothing more and waits for a running handler.
  void Stop();

 private:
  void Run(const Limits& limits);
  void CloseListener();

  Handler handler_;
  int listener_ = -1;  // closed by the server's thread once its connections are used up
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<int> served_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Waits in real time until `done` holds, at most `seconds`.
bool WaitUntil(const std::function<bool()>& done, double seconds = 20);

}  // namespace fw::test
