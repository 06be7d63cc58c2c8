/*
 * Plays the server's half of the link protocol on connections that the loopback server hands over.
 * Each connection gets a Peer on the server's thread, which lives as long as the handler runs.
 * Login bytes travel raw; after an accepted login the channel holds the session key, and requests
 * and replies go through it. ServeSessionStart strings these steps into the fixed opening exchange
 * and stops at the first one that fails.
 */
#include "support/FakeServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <variant>

#include "link/LoginPacket.h"
#include "link/ServerReplies.h"
#include "link/SessionCipher.h"

namespace fw::session::test {
// The proof affects only the return value, not what the client sees: with `result` 0 and a wrong
// password the client still reads 0 and the session starts with the key of `password`, but the
// call returns false.
bool Peer::AcceptLogin(int result, const char* password, int32_t account) {
  link::LoginPacket packet;
  if (!channel_.ReceiveRaw(packet.data(), long(packet.size()))) return false;
  const link::LoginFields fields = link::ReadLoginPacket(packet);
  const auto key = link::SessionCipher::KeyOf(password);
  const bool proven = fields.account == account && fields.keyProof == link::SessionCipher::KeyProof(key);
  // The answer is one byte, so `result` belongs in 0 to 255.
  const uint8_t answer = uint8_t(result);
  if (!channel_.SendRaw(&answer, 1)) return false;
  if (result != 0) return proven;
  // Must follow the raw answer and precede the extra byte, which already goes through the session.
  channel_.StartSession(key, fields.account);
  const uint8_t extra = 0;
  return channel_.Send(&extra, 1) && proven;
}

std::optional<link::ClientRequest> Peer::Read(bool symbolsExpected, uint8_t* message) {
  return link::ReadClientRequest(channel_, symbolsExpected, message);
}

bool Peer::Send(const link::PacketBuffer& packet) { return channel_.Send(packet.Data(), packet.Length()) != 0; }

// An empty optional counts as a failed send, and nothing goes out.
bool Peer::Send(const std::optional<link::PacketBuffer>& packet) { return packet && Send(*packet); }

bool Peer::Send(const std::vector<uint8_t>& bytes) { return channel_.Send(bytes.data(), long(bytes.size())) != 0; }

// Reads the descriptor directly, so the count is of bytes as they are on the wire. An error or the
// socket's receive time-out ends it as well as a close.
size_t Peer::DrainUntilClosed() {
  size_t total = 0;
  uint8_t b[256];
  for (;;) {
    ssize_t n = ::recv(fd_, b, sizeof b, 0);
    if (n <= 0) return total;
    total += size_t(n);
  }
}

void Peer::ResetOnClose() {
  // Lingering for zero seconds makes close drop unsent data and send a reset. It takes effect only
  // at the close, so a handler may call this at any point before it returns.
  const linger now{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

FakeServer::FakeServer(Handler handler, int maxConnections)
    : server_(
          [handler = std::move(handler)](int fd, int index) {
            Peer peer(fd);  // closes the descriptor when the handler is done
            if (handler) handler(peer, index);
          },
          {maxConnections, 5000, -1}) {}

bool ServeSessionStart(Peer& peer, int32_t account, const char* password,
                       const std::vector<core::SymbolRecord>& symbols, const char* name, double balance) {
  if (!peer.AcceptLogin(0, password, account)) return false;
  // Only this first read expects the symbols request; the account request below is read with the
  // default.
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

}  // namespace fw::session::test
