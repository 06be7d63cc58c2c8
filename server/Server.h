// fernwright-server's network side: one epoll loop serving every connection (live sessions and
// the short connections of downloads, trades, registrations), the simulated market and the
// account database. Server.cpp holds the loop and the framing, ServerSession.cpp the session
// (login, registration, request dispatch, pushes). Run() and everything it calls run on one
// thread; Stop() may be called from any thread or a signal handler.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AccountDb.h"
#include "BuildPool.h"
#include "MailAndNews.h"
#include "Market.h"
#include "Notifications.h"
#include "SymbolCatalog.h"
#include "Throttle.h"
#include "TradeEngine.h"
#include "link/ServerRequests.h"
#include "link/SessionCipher.h"

namespace fw::server {

// What one process does when several share a PostgreSQL database (DESIGN-cluster.md).
enum class Role {
  All,      // everything in one process, as with SQLite
  Market,   // prices, bar history, pending orders and stops; clients only with a listen address
  Session,  // clients, with the market's prices; never a trigger
};

struct ServerOptions {
  Role role = Role::All;
  bool listen = true;  // open the client port (a market's only when asked)
  std::string host = "127.0.0.1";
  int port = 1950;  // 0 picks a free port (tests)
  std::filesystem::path data = ".";
  std::string database;  // a PostgreSQL URI: the database instead of `data`
  uint64_t seed = 1;
  int tickRate = 20;                // price changes per second across the market
  int tickIntervalMs = 250;         // how often ticks are pushed, in batches
  std::string config;               // symbols file; empty for the built-in table
  std::vector<SymbolInfo> symbols;  // replaces the table when not empty (tests)
  // Every connection starts with a balancer's PROXY protocol line (version 1, HAProxy's
  // send-proxy) naming the client, whose address then counts for the per-address limits.
  bool proxyProtocol = false;
  bool alwaysOpen = false;  // every symbol trades every day (demos and tests on a weekend)
  std::vector<std::pair<std::string, int32_t>> stopLevels;  // symbol and points, over the table's
  int historyDays = 730;
  int idleSeconds = 600;  // a session silent this long is dropped (the terminal pings every 121 s)
  int loginSeconds = 5;   // a connection must have logged in or registered by then
  // When every slot is taken, a new connection replaces the oldest one not logged in yet.
  size_t maxConnections = 4096;
  size_t maxPerAddress = 1024;         // connections from one IP address; 0 for no limit
  size_t maxPendingPerAddress = 64;    // of those, not logged in yet; 0 for no limit
  int registrationBurst = 5;           // demo registrations from one address at once,
  int registrationRefillSeconds = 60;  // then one more per this many seconds
  // Output a connection may have queued when an answer is added; a peer this far behind is dropped.
  size_t maxQueuedBytes = 256 << 10;
  int requestsPerTurn = 4;                          // requests of one connection handled before the next connection's
  int buildThreads = 2;                             // threads building history and closed-trade answers
  int newsSeconds = 900;                            // a market headline this often; 0 for none
  bool log = true;                                  // one line per connection, login and registration on stderr
  std::function<void(const std::string&)> logSink;  // receives the lines instead of stderr (tests)
  // Milliseconds since 1970, called on the loop's thread: the system clock unless a test sets one.
  std::function<int64_t()> clock;
  // Moves the market once per tick interval and returns the ticks to push, on the loop's thread:
  // the seeded random walk (Market::Step) unless a test scripts the prices.
  std::function<std::vector<MarketTick>(Market& market, int64_t now)> prices;
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the database, builds the market and starts listening; false with a message on failure.
  bool Start(std::string* error);
  int Port() const { return port_; }
  // Serves until Stop() (true) or until the event loop fails (false, with a log line).
  bool Run();
  void Stop();

  AccountDb& Accounts() { return *db_; }
  Market& GetMarket() { return *market_; }
  TradeEngine& Engine() { return *engine_; }

 private:
  struct Connection;
  enum class Phase { Fresh, Login, Register, Session };

  void Accept();
  // Out of descriptors: takes the waiting connection with the spare descriptor and closes it, so
  // the listening socket does not wake the loop again and again; pauses accepting if it cannot.
  void Shed();
  // Makes room by closing the oldest connection that has not logged in (from `address` if given);
  // false if there is none.
  bool DropOldestPending(const uint32_t* address);
  void LeavePending(Connection& c);
  // Reads the balancer's PROXY line; false while it is incomplete or when the connection was dropped.
  bool TakeProxyLine(Connection& c);
  // The client's address from the PROXY line takes the balancer's place, under the same limits.
  bool Readdress(Connection& c, uint32_t address, const std::string& peer);
  // Hands a large answer to the pool; the connection takes no further request until it is sent.
  void Build(Connection& c, BuildPool::Job job);
  void DeliverBuilt();
  void OnReadable(Connection& c);
  void OnWritable(Connection& c);
  void Consume(Connection& c);
  void HandleLogin(Connection& c);
  void HandleRegister(Connection& c);
  // One request from the session's plaintext; false when more bytes are needed.
  bool HandleRequest(Connection& c);
  void SendPlain(Connection& c, const std::vector<uint8_t>& plain);
  void SendPlain(Connection& c, const uint8_t* data, size_t size);
  void SendRaw(Connection& c, const uint8_t* data, size_t size);
  void Flush(Connection& c);
  // Asks epoll for input while little waits unprocessed, and for output while some is queued.
  void Watch(Connection& c);
  void Drop(Connection& c, const char* why);
  void PushTicks(int64_t now);
  // The market's history where the other processes read it: when it starts, and each minute bar
  // once closed (before the ticks of the next minute are sent).
  bool ShareHistory(std::string* error);
  void StoreClosedBars(int64_t now);
  // A session process takes the minute bars the market closed before the ticks of a new minute.
  void FollowMarketBars(const std::vector<MarketTick>& ticks);
  void SendTicks(const std::vector<MarketTick>& ticks);
  // New news to every live session, and (when `mail`) each one's waiting mail.
  void PushMailAndNews(int64_t now, bool mail);
  void PushMail(Connection& c);
  // Tells the other processes that the account changed (nothing in the single-process role).
  void Announce(int32_t account);
  void OnNotifications();
  // Puts the listener's current socket into epoll, and takes an old one out.
  void WatchListener();
  // After notifications may have been missed: every live account read and pushed again.
  void Resync();
  // The market's claim on the database (a session-level advisory lock): Held, Taken by another
  // market process, or Unknown when the database could not be asked.
  enum class Claim { Held, Taken, Unknown };
  Claim ClaimMarket();
  void PushAccountTo(int32_t account);
  void HandleTrade(Connection& c, const link::ClientRequest& request);
  void HandleTrailingStop(Connection& c, const link::TrailingStopRequest& request);
  void HandleListTrailingStops(Connection& c);
  void PushQuotes(Connection& c);
  void PushAccount(Connection& c);
  void Sweep(int64_t now);
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int64_t NowMs() const;
  int64_t NowSeconds() const { return NowMs() / 1000; }

  ServerOptions options_;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::unique_ptr<AccountDb> db_;
  std::unique_ptr<Market> market_;
  std::unique_ptr<TradeEngine> engine_;
  std::unique_ptr<MailAndNews> mail_;
  std::unique_ptr<Listener> listener_;  // only when several processes share the database
  int listenerFd_ = -1;
  int32_t newsCursor_ = 0;      // a session process's newest news pushed (others mark news pushed)
  int64_t nextFullReload_ = 0;  // the market's next reading of every open trade
  bool reclaim_ = false;        // the market's connection was made again: its claim went with it
  int64_t nextNews_ = 0;
  int32_t barsWritten_ = 0;     // the market's minute bars before this are in the database
  int32_t barsNewest_ = 0;      // the newest stored minute bar read
  int32_t barsTickMinute_ = 0;  // a session process's minute of the newest ticks heard
  bool barsLoaded_ = false;     // a session process has the market's history
  int doneFd_ = -1;             // the build pool's wake-up
  uint64_t nextId_ = 1;
  uint64_t turn_ = 0;         // loop turns, for the per-connection request budget
  std::vector<int> backlog_;  // connections with requests left over from their budget
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
  std::unordered_map<uint64_t, int> byId_;  // connection id -> fd, for finished builds
  std::map<uint64_t, int> pending_;         // not logged in yet, oldest first: id -> fd
  std::unordered_map<uint32_t, size_t> perAddress_, pendingPerAddress_;
  int spareFd_ = -1;  // given up to accept and close a connection when descriptors run out
  size_t shed_ = 0;   // connections closed that way since the last sweep
  bool acceptPaused_ = false;
  LoginThrottle throttle_;
  RegistrationLimit registrations_;
  std::vector<int> parked_;  // connections whose login waits for the throttle
  int64_t nextPrune_ = 0;
  std::unordered_map<int32_t, int> liveSessions_;  // account -> fd of its live session
  // Dropped connections live on until the end of the loop turn: callers may still hold them.
  std::vector<std::unique_ptr<Connection>> dropped_;
  // Last: its threads end before the market and the database they read go.
  std::unique_ptr<BuildPool> pool_;
};

}  // namespace fw::server
