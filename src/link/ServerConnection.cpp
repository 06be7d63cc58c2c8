/*
 * Opens a TCP stream directly or through a proxy tunnel, logs in over it and then moves ciphered
 * bytes. Connect clears the old state, opens a socket and runs the proxy handshake if one is
 * configured; Login must follow before Send and Receive, because it sets the key and resets the
 * cipher chains. SendRaw and ReceiveRaw share one retry loop, and the ciphered calls are built on
 * them. The owning thread does all of this, while Abort may come from another thread: fdMutex_
 * protects the descriptor and the pending lookup, and aborted_ tells the owner to give up.
 */
#include "link/ServerConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "core/Journal.h"
#include "link/LoginPacket.h"
#include "link/NameLookup.h"
#include "link/ResultCodes.h"

namespace fw::link {

// Shared by all connections, hence atomic. They wrap to 0 after 4 GiB, and bytes read by ReadLine
// are not counted.
std::atomic<uint32_t> BytesReceived{0};
std::atomic<uint32_t> BytesSent{0};

namespace {

std::mutex g_defaultsMutex;
// Holds a std::function, so it cannot be copied while another thread assigns it; both accessors
// copy it whole under the lock.
TransportTimings g_defaults;  // guarded by g_defaultsMutex

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// For refusals: the handshake handles code 0, success, before calling this.
const char* Socks5ReplyText(uint8_t code) {
  switch (code) {
    case 1: return "Socks5: general SOCKS server failure";
    case 2: return "Socks5: connection not allowed by ruleset";
    case 3: return "Socks5: network unreachable";
    case 4: return "Socks5: host unreachable";
    case 5: return "Socks5: connection refused";
    case 6: return "Socks5: TTL expired";
    case 7: return "Socks5: command not supported";
    case 8: return "Socks5: address type not supported";
    default: return "Socks5: unknown error";
  }
}

// The number after the first blank of a status line, read the way atoi reads it but saturating
// instead of overflowing.
long StatusNumber(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  // A sign is accepted as atoi does, so "-200" gives -200 and does not pass for 200.
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long value = 0;
  while (*text >= '0' && *text <= '9') {
    // "200 OK" builds 2, 20, 200 and stops at the blank. Once the value has nine digits, further
    // ones are read but ignored, so a long run cannot overflow or wrap round to 200.
    if (value < 100000000L) value = value * 10 + (*text - '0');
    ++text;
  }
  return negative ? -value : value;
}

}  // namespace

void ServerConnection::SetDefaultTimings(const TransportTimings& timings) {
  std::lock_guard<std::mutex> hold(g_defaultsMutex);
  g_defaults = timings;
}

TransportTimings ServerConnection::DefaultTimings() {
  std::lock_guard<std::mutex> hold(g_defaultsMutex);
  return g_defaults;
}

// Takes a copy of the defaults, so a later SetDefaultTimings does not affect connections that
// already exist.
ServerConnection::ServerConnection() : timings_(DefaultTimings()), clock_([] { return std::time(nullptr); }) {}

ServerConnection::~ServerConnection() { Close(); }

// All three conditions must hold; with an enabled proxy that lacks a host or port, Connect goes
// directly to the server.
bool ServerConnection::ProxyConfigured() const {
  return proxy_.enabled == 1 && !proxy_.host.empty() && proxy_.port > 0;
}

bool ServerConnection::Connect(const char* host, int port) {
  if (ProxyConfigured()) {
    return proxy_.type == 0 ? ConnectSocks5(host, port) : ConnectHttpProxy(host, port);
  }
  return ConnectDirect(host, port);
}

void ServerConnection::PrepareConnect(const char* host, int port) {
  // strncpy writes no NUL when the name has 64 or more characters, so the next line cuts it to 63.
  // Connecting still uses the caller's full name; host_ is just what Host() reports.
  std::strncpy(host_, host ? host : "", sizeof host_);
  host_[sizeof host_ - 1] = 0;
  port_ = port;
  Close();
  loggedIn_ = 0;
  lastEnd_ = StreamEnd::None;
  // Only an Abort that arrives from here on concerns this connect.
  aborted_ = false;
}

bool ServerConnection::ConnectDirect(const char* host, int port) {
  PrepareConnect(host, port);
  if (!OpenSocket(host ? host : "", port)) {
    // OpenSocket stores the descriptor before it can fail and does not close it itself, so its
    // callers do.
    Close();
    return false;
  }
  core::Log(core::Info, "Connect (socket %d)", socket_);
  return true;
}

bool ServerConnection::ConnectSocks5(const char* host, int port) {
  if (!host || !ProxyConfigured()) return false;
  PrepareConnect(host, port);
  if (!OpenSocket(proxy_.host.c_str(), proxy_.port & 0xFFFF)) {
    Close();
    return false;
  }
  return Socks5Handshake(host, port);
}

bool ServerConnection::ConnectHttpProxy(const char* host, int port) {
  if (!host || !ProxyConfigured()) return false;
  PrepareConnect(host, port);
  if (!OpenSocket(proxy_.host.c_str(), proxy_.port & 0xFFFF)) {
    Close();
    return false;
  }
  return HttpProxyHandshake(host, port);
}

// Serves a socket that is already open, such as one from AdoptSocket, and therefore skips
// PrepareConnect, which would close it.
bool ServerConnection::ProxyHandshake(const char* host, int port) {
  if (socket_ < 0 || !host) {
    Close();
    return false;
  }
  return proxy_.type == 0 ? Socks5Handshake(host, port) : HttpProxyHandshake(host, port);
}

bool ServerConnection::Socks5Handshake(const char* host, int port) {
  auto fail = [this] {
    Close();
    return false;
  };
  const size_t hostLength = std::strlen(host);
  if (hostLength > 255) return fail();  // cannot be named in one length byte

  // Version 5 with two methods on offer: 0 for no login, 2 for login and password. The proxy picks
  // one in the second byte of its answer.
  const uint8_t greeting[4] = {0x05, 0x02, 0x00, 0x02};
  if (!SendRaw(greeting, sizeof greeting)) return fail();
  uint8_t answer[4];
  if (!ReceiveRaw(answer, 2)) return fail();
  if (answer[0] != 0x05) {
    core::Log(core::Error, "Socks5: invalid version 0x%X (init)", unsigned(answer[0]));
    return fail();
  }
  // This also catches 0xFF, the proxy's way of saying that it accepts neither method.
  if (answer[1] != 0x00 && answer[1] != 0x02) {
    core::Log(core::Error, "Socks5: invalid auth model 0x%X", unsigned(answer[1]));
    return fail();
  }

  if (answer[1] == 0x02) {
    // Stored logins and passwords hold at most 15 characters; a length byte caps the rest.
    const size_t loginLength = std::min<size_t>(proxy_.login.size(), 255);
    const size_t passwordLength = std::min<size_t>(proxy_.password.size(), 255);
    std::vector<uint8_t> auth;
    auth.reserve(3 + loginLength + passwordLength);
    // The login exchange has its own version number, 1, which is why its answer is checked against
    // 0x01 and not 0x05.
    auth.push_back(0x01);
    auth.push_back(uint8_t(loginLength));
    auth.insert(auth.end(), proxy_.login.begin(), proxy_.login.begin() + long(loginLength));
    auth.push_back(uint8_t(passwordLength));
    auth.insert(auth.end(), proxy_.password.begin(), proxy_.password.begin() + long(passwordLength));
    if (!SendRaw(auth.data(), long(auth.size()))) return fail();
    if (!ReceiveRaw(answer, 2)) return fail();
    if (answer[0] != 0x01) {
      core::Log(core::Error, "Socks5: invalid version 0x%X (auth)", unsigned(answer[0]));
      return fail();
    }
    if (answer[1] != 0x00) {
      core::Log(core::Error, "Socks5: invalid login/password");
      return fail();
    }
  }

  // The target always goes as a domain name, also when it is a dotted address.
  std::vector<uint8_t> request = {0x05, 0x01, 0x00, 0x03, uint8_t(hostLength)};
  request.insert(request.end(), host, host + hostLength);
  // The port goes high byte first: 1950 is sent as 0x07 0x9E.
  request.push_back(uint8_t((port >> 8) & 0xFF));
  request.push_back(uint8_t(port & 0xFF));
  if (!SendRaw(request.data(), long(request.size()))) return fail();

  if (!ReceiveRaw(answer, 4)) return fail();
  if (answer[0] != 0x05) {
    core::Log(core::Error, "Socks5: invalid version 0x%X", unsigned(answer[0]));
    return fail();
  }
  if (answer[1] != 0x00) {
    Close();
    core::Log(core::Error, "%s", Socks5ReplyText(answer[1]));
    return false;
  }
  // Other address types have another length, so the fixed read of six bytes below would not end
  // where the reply ends.
  if (answer[3] != 0x01) {
    core::Log(core::Error, "Socks5: invalid address type 0x%X", unsigned(answer[3]));
    return fail();
  }
  // Four address bytes and two port bytes. Their values are unused, but they must be taken off the
  // stream, or the first read after the handshake would get them instead of the server's data.
  uint8_t bound[6];
  if (!ReceiveRaw(bound, sizeof bound)) return fail();
  return true;
}

bool ServerConnection::HttpProxyHandshake(const char* host, int port) {
  auto fail = [this] {
    Close();
    return false;
  };
  // Appended piece by piece: a literal + a temporary string makes GCC 12 warn (-Wrestrict) in
  // the inlined insert.
  std::string request = "CONNECT ";
  request += host;
  request += ':';
  request += std::to_string(port);
  request += " HTTP/1.0\r\n\r\n";
  if (!SendRaw(request.data(), long(request.size()))) return fail();

  char line[kProxyLineMaximum + 1];
  if (!ReadLine(line, kProxyLineMaximum)) return fail();
  // In "HTTP/1.0 200 OK" the first blank is at index 8 and the number is read from index 9.
  const char* blank = std::strchr(line, ' ');
  if (std::strncmp(line, "HTTP/", 5) != 0 || !blank) {
    core::Log(core::Error, "Proxy: invalid answer %s (%s:%d)", line, proxy_.host.c_str(), proxy_.port);
    return fail();
  }
  if (StatusNumber(blank + 1) != 200) {
    core::Log(core::Error, "Proxy: %s (%s:%d)", line, proxy_.host.c_str(), proxy_.port);
    return fail();
  }
  // Skips the proxy's headers up to the empty line that ends them. What follows that line already
  // belongs to the server.
  for (;;) {
    if (!ReadLine(line, kProxyLineMaximum)) return fail();
    if (line[0] == 0) return true;
  }
}

// Does not close a previous descriptor; callers have run Close first.
void ServerConnection::SetSocket(int fd) {
  std::lock_guard<std::mutex> hold(fdMutex_);
  socket_ = fd;
}

void ServerConnection::ApplyTimeouts(int fd) const {
  const auto ms = timings_.socketTimeout.count();
  // Zero or less leaves the system's own behaviour in place, in which a blocking call may wait
  // without limit.
  if (ms <= 0) return;
  timeval tv{};
  // 1500 ms becomes 1 s and 500000 µs.
  tv.tv_sec = time_t(ms / 1000);
  tv.tv_usec = suseconds_t((ms % 1000) * 1000);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

bool ServerConnection::OpenSocket(const char* host, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Stored before the lookup and the connect, so that an Abort during either finds the descriptor.
  SetSocket(fd);
  ApplyTimeouts(fd);
  // An order or a ping goes out at once instead of waiting for the ack of the last small write.
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(uint16_t(port));
  if (!ResolveHost(host, target.sin_addr.s_addr)) return false;

  // Non-blocking only for the connect, so that it can be limited and woken by Abort().
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  if (aborted_) return false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    if (errno != EINPROGRESS) return false;
    // An Abort from here on finds the socket connecting, and its shutdown wakes the poll.
    if (aborted_) return false;
    // A fixed deadline, so that a poll restarted after a signal gets just the time left and not
    // the full limit again.
    const auto deadline = std::chrono::steady_clock::now() + timings_.connectLimit;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd, POLLOUT, 0};
      const int r = ::poll(&p, 1, int(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      break;
    }
    // poll reports a failed connect as writable too; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  if (aborted_) return false;
  // Back to blocking mode, on which the socket time-outs and the transfer loop rely.
  if (fcntl(fd, F_SETFL, flags) < 0) return false;
  return true;
}

bool ServerConnection::ResolveHost(const char* host, uint32_t& address) {
  in_addr dotted{};
  // A dotted address needs no resolver. The result is in network byte order, as sin_addr expects.
  if (inet_pton(AF_INET, host, &dotted) == 1) {
    address = dotted.s_addr;
    return true;
  }
  if (aborted_) return false;
  auto lookup = std::make_shared<NameLookup>(CurrentResolver(), host);
  {
    // Checking the flag and publishing the lookup under one lock leaves no gap: an Abort either
    // came earlier and is seen here, or comes later and finds lookup_ to cancel. Shutting the
    // socket down would not wake a name lookup.
    std::lock_guard<std::mutex> hold(fdMutex_);
    if (aborted_) return false;  // the Abort came before the lookup could be cancelled
    lookup_ = lookup;
  }
  const auto answer = lookup->Wait();
  {
    // Taken back under the lock, because Abort reads the pointer from its own thread.
    std::lock_guard<std::mutex> hold(fdMutex_);
    lookup_.reset();
  }
  if (!answer) return false;
  address = *answer;
  return true;
}

// On success the connection owns `fd` and will close it. A negative one is refused before the
// current socket is touched.
bool ServerConnection::AdoptSocket(int fd) {
  if (fd < 0) return false;
  Close();
  loggedIn_ = 0;
  lastEnd_ = StreamEnd::None;
  aborted_ = false;
  ApplyTimeouts(fd);
  SetSocket(fd);
  return true;
}

bool ServerConnection::Close() {
  // Under the lock, so that Abort cannot shut down a descriptor number that the system has
  // meanwhile given to something else. loggedIn_ and lastEnd_ keep their values, so LastEnd() can
  // still be asked after a failure has closed the socket.
  std::lock_guard<std::mutex> hold(fdMutex_);
  if (socket_ < 0) return false;
  ::shutdown(socket_, SHUT_RDWR);
  ::close(socket_);
  socket_ = -1;
  return true;
}

void ServerConnection::Abort() {
  std::lock_guard<std::mutex> hold(fdMutex_);
  // The flag is set before the shutdown, so an owner woken by it already sees aborted_ and reports
  // Aborted, not Closed. The descriptor stays open for the owner to close.
  aborted_ = true;
  if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
  if (lookup_) lookup_->Cancel();
}

// The loop both raw directions share: all bytes or failure, with at most ten waits after
// "would block" (a socket time-out counts as one), not reset by progress.
template <typename Io>
bool ServerConnection::TransferRaw(uint8_t* p, long length, std::atomic<uint32_t>& counter, Io io) {
  long remaining = length;
  int waits = 0;
  while (remaining > 0) {
    const ssize_t n = io(p, size_t(remaining));
    // Partial transfers are normal on a stream; the loop moves on and asks for the rest.
    if (n > 0) {
      p += n;
      remaining -= long(n);
      counter.fetch_add(uint32_t(n), std::memory_order_relaxed);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && WouldBlock(errno)) {
      if (timings_.sleep) timings_.sleep(timings_.retryWait);
      else std::this_thread::sleep_for(timings_.retryWait);
      // The tenth wait ends the call without another attempt. With the default timings a silent
      // peer costs about 10 x (5000 + 100) ms, or 51 seconds.
      if (++waits >= kRetryWaits) break;
      continue;
    }
    // A receive of 0 bytes is the peer's orderly end; an Abort shuts the socket down, which
    // reads the same, so the flag decides first.
    lastEnd_ = aborted_ ? StreamEnd::Aborted : n == 0 ? StreamEnd::Closed : StreamEnd::Reset;
    return false;
  }
  // Bytes moved before giving up are not undone, so after a failure the stream stands somewhere
  // inside a message.
  if (remaining != 0) lastEnd_ = aborted_ ? StreamEnd::Aborted : StreamEnd::TimedOut;
  return remaining == 0;
}

bool ServerConnection::SendRaw(const void* bytes, long length) {
  if (socket_ < 0 || !bytes || length < 0) return false;
  auto* p = const_cast<uint8_t*>(static_cast<const uint8_t*>(bytes));  // only read
  // MSG_NOSIGNAL makes a write to a closed peer fail with an error; otherwise SIGPIPE would by
  // default end the process.
  return TransferRaw(p, length, BytesSent,
                     [this](uint8_t* at, size_t n) { return ::send(socket_, at, n, MSG_NOSIGNAL); });
}

bool ServerConnection::ReceiveRaw(void* buffer, long length) {
  if (socket_ < 0 || !buffer || length < 0) return false;
  return TransferRaw(static_cast<uint8_t*>(buffer), length, BytesReceived,
                     [this](uint8_t* at, size_t n) { return ::recv(socket_, at, n, 0); });
}

bool ServerConnection::Send(void* bytes, long length) {
  if (length == 0) return true;
  // The caller's buffer holds ciphered bytes afterwards, so passing it in a second time would
  // scramble it twice.
  if (bytes && length > 0) cipher_.SendStep(static_cast<uint8_t*>(bytes), size_t(length));
  return SendRaw(bytes, length);
}

bool ServerConnection::Receive(void* buffer, long length) {
  if (!ReceiveRaw(buffer, length)) return false;
  // Runs once the whole block is there. After a failed read the buffer may hold raw bytes, and the
  // receive chain has not moved.
  if (length > 0) cipher_.ReceiveStep(static_cast<uint8_t*>(buffer), size_t(length));
  return true;
}

bool ServerConnection::SendPacket(const PacketBuffer& packet) {
  // Send scrambles in place, so it works on a copy and the caller's packet stays readable.
  std::vector<uint8_t> bytes(packet.Bytes());
  return Send(bytes.data(), long(bytes.size()));
}

bool ServerConnection::ReadLine(char* buffer, int maximum) {
  if (socket_ < 0 || !buffer || maximum <= 0) return false;
  int stored = 0;
  buffer[0] = 0;
  // Reads byte by byte so as not to take anything beyond the line feed, which may be the server's
  // data. The line feed must come before `maximum` characters are stored: with 250, a line of 249
  // passes and one of 250 fails. A time-out also ends the read, with no retry.
  while (stored < maximum) {
    char c;
    const ssize_t n = ::recv(socket_, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) break;
    if (c == '\r') continue;
    if (c == '\n') {
      buffer[stored] = 0;
      return true;
    }
    buffer[stored++] = c;
  }
  buffer[stored] = 0;
  return false;
}

bool ServerConnection::IsReadable(int& ready, int timeoutMs) {
  if (socket_ < 0) return false;
  pollfd p{socket_, POLLIN, 0};
  int r;
  do {
    // A negative time-out would make poll wait for ever, so it is raised to 0.
    r = ::poll(&p, 1, std::max(timeoutMs, 0));
  } while (r < 0 && errno == EINTR);
  if (r < 0 || (p.revents & POLLNVAL)) return false;
  // A hang-up or error counts as readable because the next receive then returns at once and
  // reports it.
  ready = (p.revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : 0;
  return true;
}

Result ServerConnection::Login(int32_t account, const char* password) {
  if (socket_ < 0 || account <= 0 || !password || !*password) return Result::Error;
  loggedIn_ = 0;
  cipher_.SetKey(SessionCipher::KeyOf(password));
  // The key is made from the whole password; the stored copy is cut to 31 characters.
  password_.assign(password, std::min<size_t>(std::strlen(password), 31));
  account_ = account;

  // The login packet and its answer pass outside the session cipher, hence the raw calls.
  const LoginPacket packet = BuildLoginPacket(account, cipher_.key(), clock_());
  if (!SendRaw(packet.data(), long(packet.size()))) {
    Close();
    return Result::Error;
  }
  const Result answer = ReceiveRawResult();
  // Anything but Ok is a refusal, OkNothing included; the caller gets the server's code after the
  // socket is closed.
  if (answer != Result::Ok) {
    Close();
    return answer;
  }
  loggedIn_ = 1;
  // Must come before the next read: the byte after the acceptance is the first to go through the
  // receive chain.
  cipher_.Reset();
  ReceiveResult();  // one ciphered byte follows an acceptance; its value means nothing to us
  return Result::Ok;
}

Result ServerConnection::ReceiveResult() {
  uint8_t b = 0;
  if (!Receive(&b, 1)) {
    Close();
    // Error can also be the server's own answer, byte 2; in that case the socket is left open
    // here.
    return Result::Error;
  }
  return Result(b);
}

Result ServerConnection::ReceiveRawResult() {
  uint8_t b = 0;
  if (!ReceiveRaw(&b, 1)) {
    Close();
    return Result::Error;
  }
  return Result(b);
}

}  // namespace fw::link
