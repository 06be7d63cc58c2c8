/*
 * Plays the server's side of the protocol on real sockets. One thread polls the listener, accepts
 * a connection and runs the handler on it to completion before accepting the next, so handlers
 * never overlap. The Peer given to a handler starts with raw login bytes and switches to the
 * session cipher once it has accepted, which is why AcceptLogin has to come before Read or Send.
 * The test's thread shares only the atomic counter and stop flag with a running server.
 */
#include "FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <variant>

#include "link/LoginPacket.h"
#include "link/ServerReplies.h"
#include "link/SessionCipher.h"

namespace fw::session::test {
namespace {

constexpr int kPeerWaitMs = 5000;

// The port is left 0 in the address, so the system picks a free one and getsockname reads it back.
// A failure aborts, as no test could go on without a listener.
int Listen(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) std::abort();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    std::abort();
  }
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

// The answer is sent whether or not the proof matched, so the client sees the scripted result
// while the test learns of a wrong password or account from the return value.
bool Peer::AcceptLogin(int result, const char* password, int32_t account) {
  link::LoginPacket packet;
  if (!channel_.ReceiveRaw(packet.data(), long(packet.size()))) return false;
  const link::LoginFields fields = link::ReadLoginPacket(packet);
  const auto key = link::SessionCipher::KeyOf(password);
  const bool proven = fields.account == account && fields.keyProof == link::SessionCipher::KeyProof(key);
  const uint8_t answer = uint8_t(result);
  if (!channel_.SendRaw(&answer, 1)) return false;
  if (result != 0) return proven;
  // The answer byte must go out raw before this call, and the extra byte after it through the
  // cipher; swapping them would leave the two ends out of step.
  channel_.StartSession(key, fields.account);
  const uint8_t extra = 0;
  return channel_.Send(&extra, 1) && proven;
}

std::optional<link::ClientRequest> Peer::Read(bool symbolsExpected, uint8_t* message) {
  return link::ReadClientRequest(channel_, symbolsExpected, message);
}

bool Peer::Send(const link::PacketBuffer& packet) { return channel_.Send(packet.Data(), packet.Length()) != 0; }

bool Peer::Send(const std::optional<link::PacketBuffer>& packet) { return packet && Send(*packet); }

bool Peer::Send(const std::vector<uint8_t>& bytes) { return channel_.Send(bytes.data(), long(bytes.size())) != 0; }

// Reads the socket directly, so the bytes are counted without being deciphered. A receive timeout
// ends the loop just as a close does.
size_t Peer::DrainUntilClosed() {
  size_t total = 0;
  uint8_t b[256];
  for (;;) {
    ssize_t n = ::recv(fd_, b, sizeof b, 0);
    if (n <= 0) return total;
    total += size_t(n);
  }
}

// Listening begins before the thread exists, so port() is valid at once and early connects wait in
// the backlog.
FakeServer::FakeServer(Handler handler, int maxConnections) : handler_(std::move(handler)) {
  listener_ = Listen(port_);
  thread_ = std::thread([this, maxConnections] { Run(maxConnections); });
}

FakeServer::~FakeServer() {
  stop_ = true;
  thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

void FakeServer::Run(int maxConnections) {
  while (!stop_ && accepted_ < maxConnections) {
    pollfd p{listener_, POLLIN, 0};
    // The 20 ms limit lets the loop see stop_ when no client connects.
    if (::poll(&p, 1, 20) != 1) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Whole seconds only: 5000 gives 5 s, but 5500 would as well.
    timeval tv{kPeerWaitMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // As the demo server does: a push goes out at once instead of waiting for the last one's ack.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int index = accepted_.load();
    if (index + 1 >= maxConnections) {
      // Later connects are refused from now on.
      ::close(listener_);
      // Marks the listener as closed so that the destructor does not close the descriptor again.
      listener_ = -1;
    }
    // Raised before the handler runs, so WaitForConnections can return while that connection is
    // still being served.
    accepted_ = index + 1;
    Peer peer(fd);  // closes the descriptor when the handler is done
    if (handler_) handler_(peer, index);
  }
}

bool FakeServer::WaitForConnections(int n) const {
  return WaitUntil([&] { return accepted_.load() >= n; });
}

bool ServeSessionStart(Peer& peer, int32_t account, const char* password,
                       const std::vector<core::SymbolRecord>& symbols, const char* name, double balance) {
  if (!peer.AcceptLogin(0, password, account)) return false;
  auto request = peer.Read(true);
  if (!request || !std::holds_alternative<link::SymbolsRequest>(*request)) return false;
  if (!peer.Send(link::BuildSymbolsReply(0, symbols))) return false;
  request = peer.Read();
  if (!request || !std::holds_alternative<link::AccountRequest>(*request)) return false;
  core::AccountRecord a;
  a.SetI32(core::AccountRecord::kLogin, account);
  a.SetI32(core::AccountRecord::kDemo, 1);
  a.SetText(core::AccountRecord::kName, 64, name);
  a.SetF64(core::AccountRecord::kBalance, balance);
  return peer.Send(link::BuildAccountReply(0, a));
}

// The condition is tested before the clock, so it is evaluated at least once even with a limit of
// 0 seconds.
bool WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace fw::session::test
