// One TCP connection to the trading server (direct, SOCKS5 or HTTP CONNECT), with the session
// cipher state of its login. Owned by exactly one thread; only Abort() may be called from another.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/ServerSettings.h"
#include "link/PacketBuffer.h"

namespace fw::link {

// Process-wide traffic counters (raw bytes as they pass the socket); never reset.
extern std::atomic<uint32_t> BytesReceived;
extern std::atomic<uint32_t> BytesSent;

class ServerConnection {
 public:
  ServerConnection();
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // The proxy used by Connect; taken from the server settings by the owner before connecting.
  void SetProxy(const core::ProxySettings& proxy) { proxy_ = proxy; }

  // All return 1 on success, 0 on failure.
  int Connect(const char* host, int port);
  int Close();
  int SendRaw(const void* bytes, long length);
  int ReceiveRaw(void* buffer, long length);
  int Send(void* bytes, long length);      // scrambles in place with the session send chain
  int Receive(void* buffer, long length);  // unscrambles with the session receive chain
  int SendPacket(const PacketBuffer& packet);
  int ReadLine(char* buffer, int maximum);
  int IsReadable(int& ready);

  // 0 when the server accepted the login, else a result code (2 for a local failure).
  int Login(int32_t account, const char* password);
  int ReceiveResult();     // one byte through the session cipher; on failure closes, returns 2
  int ReceiveRawResult();  // one raw byte; on failure closes, returns 2

  // From another thread: wakes a blocked connect, send or receive, which then fails. Only the
  // owning thread closes the descriptor.
  void Abort();

  bool IsOpen() const { return socket_ >= 0; }
  int Socket() const { return socket_; }
  int32_t Account() const { return account_; }
  const char* Host() const { return host_; }
  int Port() const { return port_; }
  bool LoggedIn() const { return loggedIn_ != 0; }
  const std::string& Password() const { return password_; }

 private:
  int ConnectDirect(const char* host, int port);
  int ConnectSocks5(const char* host, int port);
  int ConnectHttpProxy(const char* host, int port);
  int OpenSocket(const char* host, int port);

  int socket_ = -1;
  int32_t account_ = 0;
  char host_[64] = {};
  int port_ = 1950;
  std::array<uint8_t, 16> sessionKey_{};
  std::string password_;
  uint8_t loggedIn_ = 0;
  int32_t recvChain_ = 0;
  int32_t recvPosition_ = 0;
  int32_t sendChain_ = 0;
  int32_t sendPosition_ = 0;
  core::ProxySettings proxy_;

  std::mutex fdMutex_;  // guards the descriptor against Abort() from another thread
  std::atomic<bool> aborted_{false};
};

const char* ResultText(int code);

}  // namespace fw::link
