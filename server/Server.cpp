#include "Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "BarStore.h"
#include "ConnectionState.h"
#include "PgDb.h"
#include "link/LoginPacket.h"
#include "link/MessageBytes.h"
#include "link/Registration.h"

namespace fw::server {
namespace {

// Bytes taken in from a peer and not yet processed; beyond this the loop stops reading it and the
// peer's own TCP window holds the rest back.
constexpr size_t kReadAhead = 64 << 10;
// The login and registration packets are a few hundred bytes: more before them is not a client.
constexpr size_t kMaxBeforeSession = 4096;

}  // namespace

// registrations_ reads options_ and not the parameter, which has been moved from by then; this
// relies on options_ being declared first in the class. The refill time is widened before it
// becomes milliseconds, 60 s giving 60000.
Server::Server(ServerOptions options)
    : options_(std::move(options)),
      registrations_(options_.registrationBurst, int64_t(options_.registrationRefillSeconds) * 1000) {}

// The loop's timers, the idle limits and the trade times all come from this clock, so one set in
// the options moves them together. The system clock is wall time and can jump, so a stored time
// may lie further ahead than expected.
int64_t Server::NowMs() const {
  if (options_.clock) return options_.clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The pool goes first because its completion callback writes to doneFd_, which must stay open
// until the threads have ended. Connections are closed directly and not through Drop, so no close
// lines are logged here.
Server::~Server() {
  pool_.reset();
  if (spareFd_ >= 0) close(spareFd_);
  if (doneFd_ >= 0) close(doneFd_);
  for (auto& [fd, c] : connections_) close(fd);
  if (listenFd_ >= 0) close(listenFd_);
  if (epollFd_ >= 0) close(epollFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

// The text is formatted into a fixed buffer, so a longer line is cut to 511 characters.
void Server::Log(const char* format, ...) {
  if (!options_.log) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (options_.logSink) options_.logSink(text);
  else std::fprintf(stderr, "fernwright-server: %s\n", text);
}

bool Server::Start(std::string* error) {
  if (options_.role != Role::All && options_.database.empty()) {
    if (error) *error = "--role market and --role session need --database: the processes meet in PostgreSQL";
    return false;
  }
  db_ = AccountDb::Open(DatabasePlace{options_.data, options_.database}, error);
  if (!db_) return false;
  // Guesses spread over the servers of one database meet the same delay.
  throttle_ = LoginThrottle(&db_->db());
  // Two markets would send two price streams: the second refuses to start.
  if (options_.role == Role::Market) {
    if (ClaimMarket() != Claim::Held) {
      if (error) *error = "another market process runs on this database";
      return false;
    }
    db_->db().Postgres()->OnReconnect([this] { reclaim_ = true; });
  }

  std::vector<SymbolInfo> symbols = options_.symbols.empty() ? BuiltinSymbols() : options_.symbols;
  if (!options_.config.empty()) {
    symbols = ReadSymbolsFile(options_.config, error);
    if (symbols.empty()) return false;
  }
  if (options_.alwaysOpen) {
    for (auto& info : symbols) {
      std::fill(std::begin(info.sessionStart), std::end(info.sessionStart), 0);
      std::fill(std::begin(info.sessionEnd), std::end(info.sessionEnd), 1440);
    }
  }
  for (const auto& [name, points] : options_.stopLevels)
    for (auto& info : symbols)
      if (info.name == name) info.stopLevel = points;
  market_ = std::make_unique<Market>(std::move(symbols), options_.seed, NowSeconds(), options_.historyDays);
  if (!ShareHistory(error)) return false;
  engine_ = std::make_unique<TradeEngine>(*db_, *market_, options_.role != Role::Session);
  mail_ = std::make_unique<MailAndNews>(*db_);
  nextNews_ = NowSeconds() + options_.newsSeconds;
  if (options_.role == Role::Session) newsCursor_ = mail_->NewestNewsId();

  // Every call is checked: a server that half started would look up and serve nobody.
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  if (options_.listen) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(options_.port));
    if (inet_pton(AF_INET, options_.host.c_str(), &addr.sin_addr) != 1) {
      if (error) *error = "invalid listen address " + options_.host;
      return false;
    }
    std::string where = options_.host + ":" + std::to_string(options_.port);
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail("cannot create the listening socket (socket)");
    int one = 1;
    if (setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
      return fail("cannot set SO_REUSEADDR (setsockopt)");
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail("cannot bind " + where);
    if (listen(listenFd_, 1024) != 0) return fail("cannot listen on " + where);
    socklen_t len = sizeof addr;
    if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return fail("cannot read the listening address (getsockname)");
    port_ = ntohs(addr.sin_port);
  }

  if ((epollFd_ = epoll_create1(EPOLL_CLOEXEC)) < 0) return fail("cannot create the event loop (epoll_create1)");
  if ((wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) < 0 || (doneFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) < 0)
    return fail("cannot create an event descriptor (eventfd)");
  for (int fd : {listenFd_, wakeFd_, doneFd_}) {
    if (fd < 0) continue;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) return fail("cannot watch a descriptor (epoll_ctl)");
  }
  if (options_.role != Role::All) {
    // The market hears of trades made elsewhere (their stops are its to trigger); a session
    // process hears everything its clients are shown.
    std::vector<std::string> channels = {kAccountChannel};
    if (options_.role == Role::Session) channels = {kAccountChannel, kTicksChannel, kNewsChannel};
    listener_ = Listener::Open(options_.database, channels, error);
    if (!listener_) return false;
    WatchListener();
  }
  // Without the spare, running out of descriptors pauses accepting instead (see Shed).
  spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pool_ = BuildPool::Start(
      size_t(std::max(1, options_.buildThreads)), DatabasePlace{options_.data, options_.database},
      [fd = doneFd_] {
        uint64_t increment = 1;
        (void)!write(fd, &increment, sizeof increment);
      },
      error);
  if (!pool_) return false;
  const char* role = options_.role == Role::Market ? "market" : options_.role == Role::Session ? "session" : "all";
  if (listenFd_ >= 0)
    Log("listening on %s:%d, role %s, %zu symbols", options_.host.c_str(), port_, role, market_->Count());
  else Log("no client port, role %s, %zu symbols", role, market_->Count());
  return true;
}

bool Server::ShareHistory(std::string* error) {
  if (options_.role == Role::All) return true;
  auto taken = LoadHistory(db_->db(), *market_, &barsNewest_);
  if (taken.empty()) {
    if (error) *error = "cannot read the bar history from the database";
    return false;
  }
  // The market's walk goes on from where it was left off; a session's quotes are the market's
  // as soon as it hears them, its last ones until then.
  for (size_t i = 0; i < taken.size(); ++i)
    if (taken[i]) market_->Resume(i, NowSeconds());
  barsLoaded_ = std::find(taken.begin(), taken.end(), true) != taken.end();
  barsWritten_ = barsTickMinute_ = BarTime(NowSeconds(), 1);
  if (options_.role != Role::Market) return true;
  // What the table lacked, the market has drawn from --seed: that is the history from now on.
  std::vector<bool> drawn(taken.size());
  for (size_t i = 0; i < taken.size(); ++i) drawn[i] = !taken[i];
  if (!StoreHistory(db_->db(), *market_, drawn)) {
    if (error) *error = "cannot store the bar history in the database";
    return false;
  }
  const auto stored = std::count(drawn.begin(), drawn.end(), true);
  if (stored > 0)
    Log("bar history of %td symbols drawn and stored, %td read", stored, std::ptrdiff_t(drawn.size()) - stored);
  return true;
}

void Server::StoreClosedBars(int64_t now) {
  const int32_t minute = BarTime(now, 1);
  if (minute <= barsWritten_) return;
  const int32_t cutoff = HistoryCutoff(minute, options_.historyDays);
  // Not stored: the same minutes go with the next attempt, a tick interval later.
  if (!StoreMinutes(db_->db(), *market_, barsWritten_, minute, cutoff)) return;
  market_->DropBefore(cutoff);
  barsWritten_ = minute;
}

void Server::FollowMarketBars(const std::vector<MarketTick>& ticks) {
  int32_t minute = 0;
  for (const auto& t : ticks) minute = std::max(minute, BarTime(t.quote.time, 1));
  if (options_.role != Role::Session || minute <= barsTickMinute_) return;
  // The market stored the minutes it closed before it sent these ticks; from the newest one read
  // on, so that a minute stored after the last reading is not passed over.
  if (!barsLoaded_) {
    auto taken = LoadHistory(db_->db(), *market_, &barsNewest_);
    barsLoaded_ = std::find(taken.begin(), taken.end(), true) != taken.end();
  } else if (!LoadMinutes(db_->db(), *market_, barsNewest_, &barsNewest_)) {
    return;  // again with the next ticks
  }
  if (barsLoaded_) market_->DropBefore(HistoryCutoff(minute, options_.historyDays));
  barsTickMinute_ = minute;
}

Server::Claim Server::ClaimMarket() {
  // Any number will do as long as every market asks for the same one.
  constexpr int64_t kMarketLock = 0x46574D4B;
  Statement s(db_->db(), "SELECT CAST(pg_try_advisory_lock(?) AS INTEGER)");
  s.Bind(1, kMarketLock);
  if (!s.Row()) return Claim::Unknown;
  return s.Int(0) == 1 ? Claim::Held : Claim::Taken;
}

void Server::WatchListener() {
  int fd = listener_ ? listener_->fd() : -1;
  if (fd == listenerFd_) return;
  // A descriptor libpq closed has left epoll already; the call then fails harmlessly.
  if (listenerFd_ >= 0) epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenerFd_, nullptr);
  listenerFd_ = -1;
  if (fd < 0) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) == 0) listenerFd_ = fd;
}

// Nothing but a write, which a signal handler may do. wakeFd_ is never read back, so a Stop that
// comes before Run is not lost: Run returns as soon as it sees the event.
void Server::Stop() {
  uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
}

bool Server::Run() {
  std::vector<epoll_event> events(256);
  int64_t nextTick = NowMs() + options_.tickIntervalMs;
  int64_t nextSweep = NowSeconds() + 1;
  for (;;) {
    ++turn_;
    // A clock set back (or a test's clock held still) never stalls the loop beyond one interval.
    if (nextTick - NowMs() > options_.tickIntervalMs) nextTick = NowMs() + options_.tickIntervalMs;
    int timeout = backlog_.empty() ? int(std::max<int64_t>(0, nextTick - NowMs())) : 0;
    int n = epoll_wait(epollFd_, events.data(), int(events.size()), timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      Log("the event loop failed (epoll_wait): %s", std::strerror(errno));
      return false;
    }
    for (int i = 0; i < n; ++i) {
      int fd = events[size_t(i)].data.fd;
      if (fd == wakeFd_) return true;
      if (fd == listenerFd_ && listenerFd_ >= 0) {
        OnNotifications();
        continue;
      }
      if (fd == listenFd_) {
        Accept();
        continue;
      }
      if (fd == doneFd_) {
        DeliverBuilt();
        continue;
      }
      auto it = connections_.find(fd);
      if (it == connections_.end()) continue;
      auto& c = *it->second;
      if (events[size_t(i)].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) OnReadable(c);
      if (c.fd >= 0 && (events[size_t(i)].events & EPOLLOUT)) OnWritable(c);
    }
    // Connections whose budget ran out last turn go on where they stopped.
    for (int fd : std::exchange(backlog_, {})) {
      auto it = connections_.find(fd);
      if (it == connections_.end()) continue;
      // A reference: a drop erases the map entry, the connection itself lives to the turn's end.
      Connection& c = *it->second;
      c.inBacklog = false;
      Consume(c);
      Watch(c);
    }
    for (int fd : std::exchange(parked_, {})) {
      auto it = connections_.find(fd);
      if (it == connections_.end() || !it->second->parkedUntil) continue;
      if (it->second->parkedUntil > NowMs()) {
        parked_.push_back(fd);
        continue;
      }
      Connection& c = *it->second;
      c.parkedUntil = 0;
      Consume(c);
      Watch(c);
    }
    if (NowMs() >= nextTick) {
      nextTick = NowMs() + options_.tickIntervalMs;
      // A session process's prices come from the market's notifications.
      if (reclaim_) {
        Claim claim = ClaimMarket();
        if (claim == Claim::Taken) {
          Log("another market process took the database while it was away: this one stops");
          return false;
        }
        reclaim_ = claim != Claim::Held;
      }
      if (options_.role != Role::Session) PushTicks(NowSeconds());
      if (listener_ && listenerFd_ < 0) {
        bool resumed = false;
        if (listener_->Reconnect(&resumed)) {
          WatchListener();
          if (resumed) Resync();
        }
      }
    }
    if (NowSeconds() >= nextSweep) {
      nextSweep = NowSeconds() + 1;
      Sweep(NowSeconds());
      // A session process hears of new mail as "account changed" and asks only then: a query per
      // live session every second would load the shared database with every server's sessions.
      PushMailAndNews(NowSeconds(), options_.role != Role::Session);
    }
    dropped_.clear();
  }
}

// The job is tied to the connection's id because the descriptor may be closed and reused while it
// runs; ids count up and do not repeat.
void Server::Build(Connection& c, BuildPool::Job job) {
  c.building = true;
  pool_->Post(c.id, std::move(job));
}

void Server::DeliverBuilt() {
  // The counter is reset before the results are taken. A build finishing in between is either
  // taken now or signals again; in the other order its signal could be swallowed and the answer
  // left lying.
  uint64_t count = 0;
  (void)!read(doneFd_, &count, sizeof count);
  for (auto& done : pool_->TakeDone()) {
    auto id = byId_.find(done.connection);
    if (id == byId_.end()) continue;  // dropped meanwhile
    auto& c = *connections_.at(id->second);
    // Cleared before Consume, which would otherwise keep holding back the requests that arrived
    // during the build.
    c.building = false;
    // Encryption happens here and not in the pool, so the answer takes its place in the cipher
    // stream after any pushes sent during the build.
    SendPlain(c, done.plain);
    Flush(c);
    if (c.fd < 0) continue;
    Consume(c);
    Watch(c);
  }
}

void Server::Accept() {
  // Bounded, so that a storm of connections does not hold up ticks.
  for (int k = 0; k < 256; ++k) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE) Shed();
      return;
    }
    uint32_t address = ntohl(addr.sin_addr.s_addr);
    // Over a cap, the oldest connection that has not logged in makes room (from the same address
    // when the address is over its own), so silent connections cannot keep a new login out.
    auto count = [address](const std::unordered_map<uint32_t, size_t>& counts) {
      auto it = counts.find(address);
      return it == counts.end() ? size_t(0) : it->second;
    };
    // Behind a balancer every connection comes from its address: the limits wait for the client's.
    bool addressFull = !options_.proxyProtocol &&
                       ((options_.maxPerAddress && count(perAddress_) >= options_.maxPerAddress) ||
                        (options_.maxPendingPerAddress && count(pendingPerAddress_) >= options_.maxPendingPerAddress));
    bool room = addressFull ? DropOldestPending(&address)
                            : connections_.size() < options_.maxConnections || DropOldestPending(nullptr);
    if (!room) {
      close(fd);
      continue;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->address = address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    c->peer = std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
    c->opened = c->lastActivity = NowSeconds();
    c->id = nextId_++;
    byId_[c->id] = fd;
    pending_[c->id] = fd;
    ++perAddress_[address];
    ++pendingPerAddress_[address];
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    // Behind a balancer the connection is named once its PROXY line names the client.
    if (!options_.proxyProtocol) Log("connect %s", c->peer.c_str());
    connections_[fd] = std::move(c);
  }
}

void Server::Shed() {
  if (spareFd_ >= 0) {
    // Closing the spare frees one descriptor for accept4, and closing the accepted socket frees it
    // again for the spare. If either step fails, accepting is paused below and Sweep tries to
    // resume it.
    close(spareFd_);
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      ++shed_;
    }
    spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && spareFd_ >= 0) return;
  }
  // No spare to give: stop listening for readiness until the next sweep.
  if (!acceptPaused_ && epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr) == 0) acceptPaused_ = true;
}

bool Server::DropOldestPending(const uint32_t* address) {
  for (const auto& [id, fd] : pending_) {
    auto it = connections_.find(fd);
    if (it == connections_.end() || (address && it->second->address != *address)) continue;
    // Drop erases this entry from pending_, so the loop must not go on afterwards.
    Drop(*it->second, "slots full");
    return true;
  }
  return false;
}

// Runs at a successful login and again from Drop. The erase by id tells whether the connection was
// still pending, so the address's count goes down only once.
void Server::LeavePending(Connection& c) {
  if (!pending_.erase(c.id)) return;
  auto count = pendingPerAddress_.find(c.address);
  if (count != pendingPerAddress_.end() && --count->second == 0) pendingPerAddress_.erase(count);
}

bool Server::TakeProxyLine(Connection& c) {
  // "PROXY TCP4 SOURCE DEST SPORT DPORT\r\n", at most 107 bytes with its end (HAProxy's text form).
  constexpr size_t kLongest = 107;
  auto end = std::search(c.raw.begin(), c.raw.begin() + std::ptrdiff_t(std::min(c.raw.size(), kLongest)),
                         std::begin("\r\n"), std::begin("\r\n") + 2);
  if (end == c.raw.begin() + std::ptrdiff_t(std::min(c.raw.size(), kLongest))) {
    if (c.raw.size() >= kLongest) Drop(c, "bad PROXY line");
    return false;
  }
  std::string line(c.raw.begin(), end);
  c.raw.erase(c.raw.begin(), end + 2);
  c.proxied = true;
  char family[8] = {}, source[48] = {}, dest[48] = {};
  unsigned sport = 0, dport = 0;
  if (line == "PROXY UNKNOWN" || line.rfind("PROXY UNKNOWN ", 0) == 0) return true;  // the balancer's own check
  if (std::sscanf(line.c_str(), "PROXY %7s %47s %47s %u %u", family, source, dest, &sport, &dport) != 5 ||
      sport > 65535) {
    Drop(c, "bad PROXY line");
    return false;
  }
  uint32_t address = 0;
  if (std::strcmp(family, "TCP4") == 0) {
    in_addr a{};
    if (inet_pton(AF_INET, source, &a) != 1) return Drop(c, "bad PROXY line"), false;
    address = ntohl(a.s_addr);
  } else if (std::strcmp(family, "TCP6") == 0) {
    // The limits are kept per 32-bit key: an IPv6 client's is its address folded.
    in6_addr a{};
    if (inet_pton(AF_INET6, source, &a) != 1) return Drop(c, "bad PROXY line"), false;
    for (int k = 0; k < 4; ++k) {
      uint32_t word;
      std::memcpy(&word, a.s6_addr + 4 * k, 4);
      address ^= ntohl(word);
    }
  } else {
    Drop(c, "bad PROXY line");
    return false;
  }
  const bool six = std::strcmp(family, "TCP6") == 0;
  std::string peer;
  peer.append(six ? "[" : "").append(source).append(six ? "]:" : ":").append(std::to_string(sport));
  return Readdress(c, address, peer);
}

bool Server::Readdress(Connection& c, uint32_t address, const std::string& peer) {
  auto count = [address](const std::unordered_map<uint32_t, size_t>& counts) {
    auto it = counts.find(address);
    return it == counts.end() ? size_t(0) : it->second;
  };
  bool full = (options_.maxPerAddress && count(perAddress_) >= options_.maxPerAddress) ||
              (options_.maxPendingPerAddress && count(pendingPerAddress_) >= options_.maxPendingPerAddress);
  // c still counts under the balancer's address, so it is never the one made room with.
  if (full && !DropOldestPending(&address)) {
    Drop(c, "too many from one address");
    return false;
  }
  for (auto* counts : {&perAddress_, &pendingPerAddress_})
    if (auto it = counts->find(c.address); it != counts->end() && --it->second == 0) counts->erase(it);
  c.address = address;
  ++perAddress_[address];
  ++pendingPerAddress_[address];
  Log("connect %s through %s", peer.c_str(), c.peer.c_str());
  c.peer = peer;
  return c.fd >= 0;
}

void Server::Drop(Connection& c, const char* why) {
  if (c.fd < 0) return;
  // The balancer's health checks connect and close, every few seconds, saying nothing.
  bool check = options_.proxyProtocol && !c.proxied && c.raw.empty();
  if (!check) Log("close %s (%s)", c.peer.c_str(), why);
  if (c.live) {
    auto it = liveSessions_.find(c.account);
    if (it != liveSessions_.end() && it->second == c.fd) liveSessions_.erase(it);
  }
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
  byId_.erase(c.id);
  LeavePending(c);
  if (auto count = perAddress_.find(c.address); count != perAddress_.end() && --count->second == 0)
    perAddress_.erase(count);
  auto it = connections_.find(c.fd);
  if (it != connections_.end()) {
    dropped_.push_back(std::move(it->second));
    connections_.erase(it);
  }
  close(c.fd);
  c.fd = -1;
}

void Server::OnReadable(Connection& c) {
  uint8_t buffer[16384];
  // The limit is checked before each recv, so the last one may overshoot it: 65535 bytes waiting
  // plus a full 16384 make 81919.
  while (c.fd >= 0 && c.Unprocessed() < kReadAhead) {
    ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      c.lastActivity = NowSeconds();
      if (c.phase == Phase::Session) {
        // Nothing is read before it is needed, so the cipher runs over the stream in order.
        size_t old = c.plain.size();
        c.plain.insert(c.plain.end(), buffer, buffer + n);
        c.cipher.ReceiveStep(c.plain.data() + old, size_t(n));
      } else {
        c.raw.insert(c.raw.end(), buffer, buffer + n);
        // Requests sent right behind a login count as well, since Consume runs only after the
        // reading stops: together with the login they must stay within 4096 bytes.
        if (c.raw.size() > kMaxBeforeSession) return Drop(c, "flood");
      }
      continue;
    }
    if (n == 0) return Drop(c, "peer closed");
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return Drop(c, "receive failed");
  }
  Consume(c);
  Watch(c);
}

void Server::Consume(Connection& c) {
  while (c.fd >= 0 && !c.closeAfterFlush) {
    if (c.phase == Phase::Fresh) {
      if (options_.proxyProtocol && !c.proxied) {
        if (!TakeProxyLine(c)) return;
        continue;
      }
      if (c.raw.empty()) return;
      uint8_t command = c.raw[0];
      if (command == link::msg::kLogin) c.phase = Phase::Login;
      else if (command == link::msg::kRegisterDemo) c.phase = Phase::Register;
      else return Drop(c, "unknown first byte");
    } else if (c.phase == Phase::Login) {
      if (c.raw.size() < link::login_layout::kSize || c.parkedUntil) return;
      HandleLogin(c);
    } else if (c.phase == Phase::Register) {
      if (c.raw.size() < 1 + link::RegistrationRecord::kSize) return;
      HandleRegister(c);
    } else {
      if (c.building) break;
      if (c.turn != turn_) {
        c.turn = turn_;
        c.handled = 0;
      }
      if (c.handled >= options_.requestsPerTurn) {
        // The others get their turn first.
        if (!c.inBacklog) backlog_.push_back(c.fd);
        c.inBacklog = true;
        break;
      }
      if (!HandleRequest(c)) break;
      ++c.handled;
    }
  }
  // Only what is still unprocessed stays buffered.
  if (c.fd >= 0 && c.plainPos > 0 && (c.plainPos == c.plain.size() || c.plainPos >= kReadAhead)) {
    c.plain.erase(c.plain.begin(), c.plain.begin() + std::ptrdiff_t(c.plainPos));
    c.plainPos = 0;
  }
}

void Server::Sweep(int64_t now) {
  std::vector<Connection*> stale;
  for (auto& [fd, c] : connections_) {
    bool loginLate = c->phase != Phase::Session && now - c->opened > options_.loginSeconds;
    if (loginLate || now - c->lastActivity > options_.idleSeconds) stale.push_back(c.get());
  }
  for (Connection* c : stale) Drop(*c, c->phase != Phase::Session ? "no login" : "idle");
  // A notification lost with a process that died between its commit and its notify would leave a
  // new stop unseen: the market reads every open trade again now and then.
  if (options_.role == Role::Market && now >= nextFullReload_) {
    if (nextFullReload_ != 0) engine_->ReloadAll();
    nextFullReload_ = now + 30;
  }
  if (now >= nextPrune_) {
    nextPrune_ = now + 60;
    throttle_.Prune(NowMs());
    registrations_.Prune(NowMs());
  }
  if (shed_ > 0) {
    Log("out of descriptors: %zu connections closed unserved", shed_);
    shed_ = 0;
  }
  if (acceptPaused_) {
    if (spareFd_ < 0) spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listenFd_;
    acceptPaused_ = epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev) != 0;
  }
}

// Bytes go out unencrypted, for answers given before the session's cipher is running.
void Server::SendRaw(Connection& c, const uint8_t* data, size_t size) { c.out.insert(c.out.end(), data, data + size); }

void Server::SendPlain(Connection& c, const std::vector<uint8_t>& plain) { SendPlain(c, plain.data(), plain.size()); }

void Server::SendPlain(Connection& c, const uint8_t* data, size_t size) {
  if (c.fd < 0) return;
  // One answer may go beyond the bound; a client that lets the queue stay above it is not reading.
  if (c.Queued() > options_.maxQueuedBytes) return Drop(c, "too slow");
  // Encrypted in place right after appending, so the cipher advances in the order the bytes are
  // sent. Nothing is sent yet; that takes a Flush.
  size_t old = c.out.size();
  c.out.insert(c.out.end(), data, data + size);
  c.cipher.SendStep(c.out.data() + old, size);
}

void Server::Flush(Connection& c) {
  while (c.fd >= 0 && c.outPos < c.out.size()) {
    // MSG_NOSIGNAL turns writing to a closed connection into an error; otherwise SIGPIPE could end
    // the process.
    ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.outPos += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return Drop(c, "send failed");
  }
  if (c.fd < 0) return;
  if (c.outPos == c.out.size()) {
    c.out.clear();
    c.outPos = 0;
    // The close waits until the last byte has been handed to the kernel, so a refusal or a
    // registration answer is not cut off by it.
    if (c.closeAfterFlush) return Drop(c, "done");
  } else if (c.outPos >= (64u << 10)) {
    c.out.erase(c.out.begin(), c.out.begin() + std::ptrdiff_t(c.outPos));
    c.outPos = 0;
  }
  Watch(c);
}

// With 70000 bytes unprocessed and output queued, only EPOLLOUT is asked for. The last set is
// remembered so that an unchanged wish costs no system call.
void Server::Watch(Connection& c) {
  if (c.fd < 0) return;
  uint32_t want = 0;
  if (c.Unprocessed() < kReadAhead) want |= EPOLLIN;
  if (c.Queued() > 0) want |= EPOLLOUT;
  if (want == c.watched) return;
  epoll_event ev{};
  ev.events = want;
  ev.data.fd = c.fd;
  epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &ev);
  c.watched = want;
}

void Server::OnWritable(Connection& c) {
  Flush(c);
  // Room in the output may let a held-back request go on.
  if (c.fd >= 0 && c.Unprocessed() > 0) {
    Consume(c);
    Watch(c);
  }
}

}  // namespace fw::server
