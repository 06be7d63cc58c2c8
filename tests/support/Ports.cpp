/*
 * Asks the system for loopback ports and probes them with plain sockets. Nothing reserves the port
 * ClosedPort returns once its socket is closed.
 */
#include "support/Ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fw::test {

int ClosedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  // Binding to port 0 picks a free port; without listen, nothing can connect to it.
  const bool named = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), length) == 0 &&
                     ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0;
  if (s >= 0) ::close(s);
  if (!named) {
    std::fprintf(stderr, "ClosedPort: no loopback port to borrow\n");
    std::abort();
  }
  return ntohs(a.sin_port);
}

bool Listening(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The system completes the connect from the listen queue, before any accept, and a listening
  // server sees this probe as a connection of its own.
  const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

}  // namespace fw::test
