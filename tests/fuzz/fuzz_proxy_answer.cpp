// Feeds arbitrary bytes as a proxy's answers to the SOCKS5 and HTTP CONNECT handshakes, over a
// socketpair whose far end has already said everything it will say.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "link/ServerConnection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // First byte: bit 0 picks the proxy type, bit 1 whether a proxy login is configured.
  const uint8_t mode = data[0];
  ++data;
  --size;
  // The answers must fit the socket buffer, since nobody reads the far end while they are written.
  size = std::min<size_t>(size, 16384);

  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  size_t done = 0;
  while (done < size) {
    ssize_t n = send(sv[1], data + done, size - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += size_t(n);
  }
  shutdown(sv[1], SHUT_WR);

  fw::link::ServerConnection conn;
  fw::link::TransportTimings timings;
  timings.socketTimeout = std::chrono::milliseconds(50);
  timings.sleep = [](std::chrono::milliseconds) {};
  conn.SetTimings(timings);
  fw::core::ProxySettings proxy;
  proxy.enabled = 1;
  proxy.type = mode & 1;
  proxy.host = "127.0.0.1";
  proxy.port = 3128;
  if (mode & 2) {
    proxy.login = "user";
    proxy.password = "secret";
  }
  conn.SetProxy(proxy);
  conn.AdoptSocket(sv[0]);
  if (conn.ProxyHandshake("trade.example.com", 1950) == 1) {
    // Whatever follows the handshake belongs to the trading server.
    uint8_t next[8];
    conn.ReceiveRaw(next, sizeof next);
    conn.Close();
  }
  close(sv[1]);
  return 0;
}
