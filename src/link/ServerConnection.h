// One TCP connection to the trading server (direct, SOCKS5 or HTTP CONNECT), with the session
// cipher state of its login. Owned by exactly one thread; only Abort() may be called from another.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/ServerSettings.h"
#include "link/PacketBuffer.h"
#include "link/Channel.h"
#include "link/ResultCodes.h"
#include "link/SessionCipher.h"

namespace fw::link {

class NameLookup;

// Process-wide traffic counters (raw bytes as they pass the socket); never reset.
extern std::atomic<uint32_t> BytesReceived;
extern std::atomic<uint32_t> BytesSent;

// The time limits of a connection. A send or receive that hits the socket time-out counts as one
// that would block: after ten such waits the call gives up, so a stalled peer ends an exchange
// after about 10 x (socketTimeout + retryWait).
struct TransportTimings {
  std::chrono::milliseconds socketTimeout{5000};  // SO_SNDTIMEO and SO_RCVTIMEO
  std::chrono::milliseconds connectLimit{10000};  // TCP connect to the server or the proxy
  std::chrono::milliseconds retryWait{100};       // after a send or receive that would block
  // Performs the retry wait; tests replace it to stay fast or to act between attempts.
  std::function<void(std::chrono::milliseconds)> sleep;
};

class ServerConnection {
 public:
  static constexpr int kRetryWaits = 10;
  static constexpr int kProxyLineMaximum = 250;
  using Clock = std::function<std::time_t()>;

  ServerConnection();
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // The proxy used by Connect; taken from the server settings by the owner before connecting.
  void SetProxy(const core::ProxySettings& proxy) { proxy_ = proxy; }
  const core::ProxySettings& Proxy() const { return proxy_; }

  // The timings every new connection starts with (tests of higher layers shorten them).
  // Thread-safe.
  static void SetDefaultTimings(const TransportTimings& timings);
  static TransportTimings DefaultTimings();
  void SetTimings(const TransportTimings& timings) { timings_ = timings; }
  // The clock whose low 12 bits go into the login packet.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  bool Connect(const char* host, int port);
  // False when nothing was open.
  bool Close();
  // Each moves all `length` bytes or fails.
  bool SendRaw(const void* bytes, long length);
  bool ReceiveRaw(void* buffer, long length);
  bool Send(void* bytes, long length);      // scrambles in place with the session send chain
  bool Receive(void* buffer, long length);  // unscrambles with the session receive chain
  bool SendPacket(const PacketBuffer& packet);
  // One line without its line feed (carriage returns dropped); buffer holds maximum + 1 bytes.
  bool ReadLine(char* buffer, int maximum);
  // Waits at most `timeoutMs` (0: not at all) for something to read; an Abort ends the wait at
  // once (the socket reports a hang-up, counted as readable). False when the socket cannot be
  // polled.
  bool IsReadable(int& ready, int timeoutMs = 0);

  // Takes over a descriptor that is already connected (for example one end of a socketpair):
  // any open socket is closed first, the login is cleared and the time-outs are applied.
  // False for a negative descriptor.
  bool AdoptSocket(int fd);
  // On an open socket to the proxy, asks it for a tunnel to host:port with the handshake of the
  // configured proxy type (SOCKS5 or HTTP CONNECT). Every failure closes the socket.
  bool ProxyHandshake(const char* host, int port);

  // Ok when the server accepted the login, else the server's refusal (Error for a local failure).
  Result Login(int32_t account, const char* password);
  Result ReceiveResult();     // one byte through the session cipher; on failure closes: Error
  Result ReceiveRawResult();  // one raw byte; on failure closes: Error

  // From another thread: wakes a blocked name lookup, connect, send or receive, which then fails, as does
  // every later operation on that socket until the owner closes it. An Abort that arrives after
  // Connect (or AdoptSocket) has dropped the old socket fails that Connect; one that arrives
  // while nothing is open and nothing runs is forgotten by the next Connect. Only the owning
  // thread closes the descriptor.
  void Abort();

  bool IsOpen() const { return socket_ >= 0; }
  // How the last failed send or receive since the last connect ended (None: none failed).
  StreamEnd LastEnd() const { return lastEnd_; }
  int Socket() const { return socket_; }
  int32_t Account() const { return account_; }
  const char* Host() const { return host_; }
  int Port() const { return port_; }
  bool LoggedIn() const { return loggedIn_ != 0; }
  const std::string& Password() const { return password_; }
  const SessionCipher& Cipher() const { return cipher_; }

 private:
  template <typename Io>
  bool TransferRaw(uint8_t* p, long length, std::atomic<uint32_t>& counter, Io io);
  bool ConnectDirect(const char* host, int port);
  bool ConnectSocks5(const char* host, int port);
  bool ConnectHttpProxy(const char* host, int port);
  bool Socks5Handshake(const char* host, int port);
  bool HttpProxyHandshake(const char* host, int port);
  // Remembers the target and starts from a closed, logged-out connection.
  void PrepareConnect(const char* host, int port);
  // Creates the socket and connects it to host:port within the connect limit.
  bool OpenSocket(const char* host, int port);
  // A dotted address at once; a name through the current resolver, given up on an Abort.
  bool ResolveHost(const char* host, uint32_t& address);
  bool ProxyConfigured() const;
  void SetSocket(int fd);  // under fdMutex_
  void ApplyTimeouts(int fd) const;

  int socket_ = -1;  // written by the owner under fdMutex_
  int32_t account_ = 0;
  char host_[64] = {};
  int port_ = 1950;
  std::string password_;  // at most 31 characters
  uint8_t loggedIn_ = 0;
  StreamEnd lastEnd_ = StreamEnd::None;
  SessionCipher cipher_;  // the session key and both chains
  core::ProxySettings proxy_;
  TransportTimings timings_;
  Clock clock_;

  std::mutex fdMutex_;  // guards the descriptor against Abort() from another thread
  std::atomic<bool> aborted_{false};
  std::shared_ptr<NameLookup> lookup_;  // the lookup Connect waits for; guarded by fdMutex_
};

}  // namespace fw::link
