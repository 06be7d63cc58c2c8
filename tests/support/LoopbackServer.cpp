/*
 * Accepts connections on a loopback port and runs the handler for each on one thread, so a second
 * client waits in the listen queue while the first is served. The constructor binds and listens
 * before that thread starts, so the port is known and connectable once it returns. The thread ends
 * on the stop flag, the connection limit or the accept wait, and Join then closes a listener that
 * is still open.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace fw::test {

LoopbackServer::LoopbackServer(Handler handler, Limits limits) : handler_(std::move(handler)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) std::abort();
  // The port stays 0, which lets the system pick a free one; getsockname then tells which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    std::abort();
  }
  port_ = ntohs(a.sin_port);
  // Started last, since Run uses the listener. The limits are copied because the argument may be
  // gone before the thread ends.
  thread_ = std::thread([this, limits] { Run(limits); });
}

LoopbackServer::~LoopbackServer() { Stop(); }

// The thread is joined first, so that it no longer uses the listener when it is closed here. With
// no accept wait and connections left to serve, this returns only after a stop.
void LoopbackServer::Join() {
  if (thread_.joinable()) thread_.join();
  CloseListener();
}

void LoopbackServer::Stop() {
  stop_ = true;
  Join();
}

void LoopbackServer::CloseListener() {
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

void LoopbackServer::Run(const Limits& limits) {
  // Short polls, so that Stop is noticed at once; the accept wait restarts with each connection.
  constexpr int kPollMs = 20;
  auto waitEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.acceptWaitMs);
  while (!stop_ && accepted_ < limits.connections) {
    // A negative wait puts waitEnd in the past, so the sign is tested first.
    if (limits.acceptWaitMs >= 0 && std::chrono::steady_clock::now() > waitEnd) return;
    pollfd p{listener_, POLLIN, 0};
    // A time-out or an interrupted poll goes round again to look at the stop flag and the accept
    // wait.
    if (::poll(&p, 1, kPollMs) != 1) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int ms = limits.socketTimeoutMs;
    // Whole seconds and the rest in microseconds: 1500 ms gives {1, 500000}.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // As the demo server does: a push goes out at once instead of waiting for the last one's ack.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int index = accepted_.load();
    // Closed before the connection is counted, so a test that has seen the last one counted finds
    // further connects refused.
    if (index + 1 >= limits.connections) CloseListener();
    accepted_ = index + 1;
    if (handler_) handler_(fd, index);
    else ::close(fd);
    ++served_;
    // Counted from the handler's return, so a long handler does not use up the next wait.
    waitEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.acceptWaitMs);
  }
}

bool LoopbackServer::WaitForConnections(int n) const {
  return WaitUntil([&] { return accepted_.load() >= n; });
}

// The condition is tested before the clock, so one that already holds succeeds even with `seconds`
// 0.
bool WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace fw::test
