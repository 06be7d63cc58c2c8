// A scripted trading server on a loopback port for the session, window and tool tests: it accepts
// connection after connection and hands each to the test's handler, which speaks the server's half
// with the link builders through the session cipher. Every wait is bounded.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Records.h"
#include "link/PacketBuffer.h"
#include "link/ServerRequests.h"
#include "link/SocketChannel.h"
#include "support/LoopbackServer.h"
#include "support/Ports.h"

namespace fw::session::test {

inline constexpr int32_t kAccount = 5001;
inline constexpr const char* kPassword = "secret1";

// One accepted connection, seen from the server.
class Peer {
 public:
  explicit Peer(int fd) : fd_(fd), channel_(fd) {}

  link::SocketChannel& channel() { return channel_; }
  // Reads the login packet and answers `result`; after 0 the session cipher starts and the one
  // byte that follows an acceptance is sent. False when the packet did not arrive or did not
  // prove `password`.
  bool AcceptLogin(int result = 0, const char* password = kPassword, int32_t account = kAccount);
  // One client request (see ReadClientRequest).
  std::optional<link::ClientRequest> Read(bool symbolsExpected = false, uint8_t* message = nullptr);
  bool Send(const link::PacketBuffer& packet);
  bool Send(const std::optional<link::PacketBuffer>& packet);
  // Bytes through the session cipher.
  bool Send(const std::vector<uint8_t>& bytes);
  // Reads and drops bytes until the client closes; returns how many arrived.
  size_t DrainUntilClosed();
  // The connection ends by a reset instead of in order when the handler is done.
  void ResetOnClose();

 private:
  int fd_;
  link::SocketChannel channel_;
};

class FakeServer {
 public:
  using Handler = std::function<void(Peer& peer, int index)>;

  // Serves connections 0, 1, ... with `handler`; after `maxConnections` it stops listening, so
  // that further connects are refused.
  explicit FakeServer(Handler handler, int maxConnections = INT_MAX);

  int port() const { return server_.port(); }
  int Connections() const { return server_.Connections(); }
  // Waits (bounded, real time) until `n` connections were accepted.
  bool WaitForConnections(int n) const { return server_.WaitForConnections(n); }

 private:
  fw::test::LoopbackServer server_;
};

// The server's half of a session's start as the terminal runs it: the login, the symbols reply
// with `symbols`, the account reply for `account` with `name` and `balance`. False when the
// connection is not a session's (its first request is not for the symbols) or breaks.
bool ServeSessionStart(Peer& peer, int32_t account, const char* password,
                       const std::vector<core::SymbolRecord>& symbols, const char* name, double balance);

using fw::test::ClosedPort;
using fw::test::WaitUntil;

}  // namespace fw::session::test
