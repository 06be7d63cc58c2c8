// Several server processes on one PostgreSQL database, each in its role: one market moving the
// prices and running the triggers, session servers serving the terminals. Each server here is a
// Server of its own in this process, with its own connections, exactly as separate programs have.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Accounts.h"
#include "LiveSession.h"
#include "MailAndNews.h"
#include "Notifications.h"
#include "Orders.h"
#include "ScriptedPrices.h"
#include "TestDatabase.h"
#include "support/TestServer.h"
#include "core/Md5.h"
#include "link/ResultCodes.h"
#include "support/TempDir.h"

namespace fw::server {
namespace {

constexpr int32_t kAccount = kTestAccount;
constexpr double kDeposit = 10000;

// Two pairs; fills of the first take the current price as it is (market execution).
std::vector<SymbolInfo> Symbols() {
  std::vector<SymbolInfo> out;
  for (const auto& name : {"EURUSD", "GBPUSD"})
    for (const auto& s : BuiltinSymbols())
      if (s.name == name) out.push_back(s);
  out[0].executionMode = core::ExecutionMode::Market;
  return out;
}
constexpr int16_t kSymbolCount = 2;
constexpr int16_t kPair = 1;  // the server's number of EURUSD

// The test run's PostgreSQL cluster, or one of the test's own that it may stop and start.
class ClusterTest : public ::testing::Test {
 protected:
  explicit ClusterTest(const char* cluster = std::getenv("FW_TEST_PG")) : base_(Backend::Postgres, cluster) {}
  void SetUp() override {
    ASSERT_TRUE(base_.ok()) << base_.error();
    auto db = AccountDb::Open(base_.place(), nullptr);
    ASSERT_TRUE(db);
    Account a;
    a.number = kAccount;
    a.key = core::Md5::Of(kTestPassword);
    a.name = "Trader";
    ASSERT_EQ(OpenAccount(*db, a, kDeposit, std::time(nullptr)), kAccount);
  }

  std::unique_ptr<TestServer> Start(Role role, const std::function<void(ServerOptions&)>& adjust = {}) {
    auto server = std::make_unique<TestServer>(base_.place().folder, [&](ServerOptions& o) {
      o.role = role;
      o.listen = role != Role::Market;
      o.database = base_.place().uri;
      o.symbols = Symbols();
      o.newsSeconds = 0;
      o.prices = [prices = prices_](Market& market, int64_t now) { return prices->Apply(market, now); };
      if (adjust) adjust(o);
    });
    EXPECT_TRUE(server->started()) << server->error();
    return server;
  }

  static link::Requote PricesOn(int port, const char* symbol) {
    Session s;
    link::Requote q;
    if (s.Open(port)) link::RequestPrices(*s.channel, symbol, 100, q);
    return q;
  }
  // Calls `move` (which sets the price somewhere) until a price request through `port` sees it.
  static bool SeenOn(int port, const char* symbol, double bid, double ask, const std::function<void()>& move) {
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      move();
      auto q = PricesOn(port, symbol);
      if (q.bid == bid && q.ask == ask) return true;
    }
    return false;
  }
  bool MarketMovesTo(int port, const char* symbol, double bid, double ask) {
    return SeenOn(port, symbol, bid, ask, [&] { prices_->Set(symbol, bid, ask); });
  }
  static int OpenOn(int port, link::OrderRequest order) {
    Session s;
    if (!s.Open(port)) return -1;
    link::Requote q;
    return link::Code(link::OpenOrder(*s.channel, &order, &q));
  }

  // The rows the database holds for one query's first row of integers (tests read it directly).
  std::vector<int64_t> Ints(const char* sql, int64_t parameter, int columns) {
    auto db = AccountDb::Open(base_.place(), nullptr);
    std::vector<int64_t> out;
    if (!db) return out;
    Statement s(db->db(), sql);
    s.Bind(1, parameter);
    if (s.Row())
      for (int i = 0; i < columns; ++i) out.push_back(s.Int(i));
    return out;
  }
  double Balance() {
    auto db = AccountDb::Open(base_.place(), nullptr);
    auto a = db ? db->Find(kAccount) : std::nullopt;
    return a ? a->balance : -1;
  }
  double ClosedProfit(int32_t ticket) {
    auto db = AccountDb::Open(base_.place(), nullptr);
    if (!db) return 0;
    Statement s(db->db(), "SELECT profit FROM trades WHERE ticket = ? AND closed = 1");
    s.Bind(1, int64_t(ticket));
    return s.Row() ? s.Real(0) : 0;
  }

  test::TempInstall install_;  // the journal of the trade requests goes to its own folder
  TestDatabase base_;
  std::shared_ptr<ScriptedPrices> prices_ = std::make_shared<ScriptedPrices>();
};

TEST_F(ClusterTest, AStopLossHitByTheMarketIsPushedToTheOwnersSessionServer) {
  auto market = Start(Role::Market);
  auto session = Start(Role::Session);
  ASSERT_TRUE(market->started() && session->started());
  EXPECT_EQ(market->port(), 0);  // a market without --listen has no client port
  const int port = session->port();
  ASSERT_TRUE(MarketMovesTo(port, "EURUSD", 1.3000, 1.3002));

  Live live;
  ASSERT_TRUE(live.Open(port));
  ASSERT_EQ(OpenOn(port, MakeOrder("EURUSD", 0, 100, 0, 1.2950)), 0);
  ASSERT_TRUE(live.WaitTrades([](const auto& t) { return t.size() == 1; }));
  const int32_t ticket = live.trades()[0].Ticket();

  // The market keeps quoting below the stop until the position is gone from the session's push.
  bool closed = false;
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       !closed && std::chrono::steady_clock::now() < deadline;) {
    prices_->Set("EURUSD", 1.2940, 1.2942);
    closed = live.WaitTrades([](const auto& t) { return t.empty(); }, 1);
  }
  ASSERT_TRUE(closed);
  // Closed once, by the stop, and its money booked once.
  auto row = Ints(
      "SELECT COUNT(*), SUM(CASE WHEN comment = '[sl]' THEN 1 ELSE 0 END) FROM trades "
      "WHERE ticket = ? AND closed = 1",
      ticket, 2);
  EXPECT_EQ(row, (std::vector<int64_t>{1, 1}));
  const double profit = ClosedProfit(ticket);
  EXPECT_DOUBLE_EQ(profit, (1.2940 - 1.3002) * 100000);  // one lot bought at the ask, sold at the bid
  EXPECT_DOUBLE_EQ(Balance(), kDeposit + profit);
}

TEST_F(ClusterTest, ASecondMarketRefusesToStart) {
  auto market = Start(Role::Market);
  ASSERT_TRUE(market->started());
  TestServer second(base_.place().folder, [&](ServerOptions& o) {
    o.role = Role::Market;
    o.listen = false;
    o.database = base_.place().uri;
  });
  EXPECT_FALSE(second.started());
  EXPECT_EQ(second.error(), "another market process runs on this database");
  market.reset();  // its claim ends with its connection
  TestServer third(base_.place().folder, [&](ServerOptions& o) {
    o.role = Role::Market;
    o.listen = false;
    o.database = base_.place().uri;
  });
  EXPECT_TRUE(third.started()) << third.error();
}

TEST_F(ClusterTest, PricesAndNewsFromOneMarketReachTheClientsOfTwoSessionServers) {
  auto market = Start(Role::Market);
  auto first = Start(Role::Session);
  auto second = Start(Role::Session);
  ASSERT_TRUE(market->started() && first->started() && second->started());
  Live a, b;
  ASSERT_TRUE(a.Open(first->port()));
  ASSERT_TRUE(b.Open(second->port()));
  ASSERT_TRUE(a.Subscribe(kSymbolCount) && b.Subscribe(kSymbolCount));

  auto quoted = [](const core::TickRecord& t) { return t.symbolIndex == kPair && t.bid == float(1.2345); };
  bool both = false;
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       !both && std::chrono::steady_clock::now() < deadline;) {
    prices_->Set("EURUSD", 1.2345, 1.2347);
    both = a.WaitTick(quoted, 1) && b.WaitTick(quoted, 1);
  }
  EXPECT_TRUE(both);

  // News written by an admin: every session server pushes it, none takes it from the others.
  {
    auto db = AccountDb::Open(base_.place(), nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(MailAndNews::AddNews(*db, "Rates unchanged", "The bank kept its rates.", 2000));
    ASSERT_TRUE(Notify(db->db(), kNewsChannel, ""));
  }
  ASSERT_TRUE(a.WaitMailOrNews(0, 1));
  ASSERT_TRUE(b.WaitMailOrNews(0, 1));
  EXPECT_EQ(a.news_[0].Subject(), "Rates unchanged");
  EXPECT_EQ(b.news_[0].Subject(), "Rates unchanged");
}

TEST_F(ClusterTest, ATradeThroughOneSessionServerIsPushedByTheOther) {
  auto market = Start(Role::Market);
  auto first = Start(Role::Session);
  auto second = Start(Role::Session);
  ASSERT_TRUE(market->started() && first->started() && second->started());
  ASSERT_TRUE(MarketMovesTo(second->port(), "EURUSD", 1.3000, 1.3002));
  Live live;
  ASSERT_TRUE(live.Open(first->port()));
  ASSERT_EQ(OpenOn(second->port(), MakeOrder("EURUSD", 1, 300, 0)), 0);
  ASSERT_TRUE(live.WaitTrades([](const auto& t) { return t.size() == 1 && t[0].Volume() == 300; }));
}

// The bars from before a session process started are the market's, not drawn from its own seed:
// a history request answered by either of two session servers (one started a minute after the
// other) gives the market's bars, the minutes closed since and the one in progress included.
TEST_F(ClusterTest, TwoSessionServersAnswerAHistoryRequestWithTheMarketsBars) {
  std::atomic<int64_t> clock{(int64_t(std::time(nullptr)) / 60 * 60 + 30) * 1000};
  auto with = [&](uint64_t seed, bool listen) {
    return [&clock, seed, listen](ServerOptions& o) {
      o.clock = [&clock] { return clock.load(); };
      o.seed = seed;
      o.listen = listen;
      o.historyDays = 3;
    };
  };
  auto market = Start(Role::Market, with(1, true));
  auto first = Start(Role::Session, with(2, true));
  ASSERT_TRUE(market->started() && first->started());
  std::vector<int> ports = {market->port(), first->port()};
  // One price set once, until every server quotes it: each server folds the same ticks. The
  // market moves once a tick interval of its clock, which moves on only until the market has the
  // price (the sessions hear it without the clock), so that a slow run spends no more of it.
  auto quote = [&](double bid) {
    prices_->Set("EURUSD", bid, bid + 0.0002);
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      if (PricesOn(ports[0], "EURUSD").bid != bid) {
        clock += 50;
        continue;
      }
      bool all = true;
      for (int port : ports) all = all && PricesOn(port, "EURUSD").bid == bid;
      if (all) return true;
    }
    return false;
  };
  ASSERT_TRUE(quote(1.3001));
  clock += 60000;
  ASSERT_TRUE(quote(1.3003));
  auto second = Start(Role::Session, with(3, true));
  ASSERT_TRUE(second->started());
  ports.push_back(second->port());
  ASSERT_TRUE(quote(1.3005));
  clock += 60000;
  ASSERT_TRUE(quote(1.3007));

  auto digits = [](const std::string&) { return 4; };
  auto history = [&](int port, int32_t period) {
    Session s;
    std::optional<std::vector<core::Bar>> bars;
    if (s.Open(port)) bars = link::RequestHistory(*s.channel, "EURUSD", period, 0, digits);
    return bars.value_or(std::vector<core::Bar>{});
  };
  auto sameEverywhere = [&] {
    for (int32_t period : {1, 60, 1440}) {
      auto marketBars = history(ports[0], period);
      ASSERT_GT(marketBars.size(), 3u) << period;
      EXPECT_EQ(history(ports[1], period), marketBars) << "first session server, period " << period;
      EXPECT_EQ(history(ports[2], period), marketBars) << "second session server, period " << period;
    }
  };
  sameEverywhere();
  // The minutes of the test's prices: the last two closed, the newest in progress.
  auto minutes = history(ports[2], 1);
  ASSERT_GE(minutes.size(), 3u);
  const int32_t now = int32_t(clock / 1000);
  EXPECT_EQ(minutes.back().time, BarTime(now, 1));
  EXPECT_DOUBLE_EQ(minutes.back().close, 1.3008);
  EXPECT_EQ(minutes[minutes.size() - 2].time, BarTime(now, 1) - 60);
  EXPECT_DOUBLE_EQ(minutes[minutes.size() - 2].close, 1.3006);

  // A market started again (on another seed) goes on from the stored history; the minute that
  // was in progress is its own from then on, and the sessions take it once it closes.
  market.reset();
  market = Start(Role::Market, with(4, true));
  ASSERT_TRUE(market->started());
  ports[0] = market->port();
  ASSERT_TRUE(quote(1.3009));
  clock += 60000;
  ASSERT_TRUE(quote(1.3011));
  sameEverywhere();
  auto after = history(ports[0], 1);
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[after.size() - 3], minutes[minutes.size() - 2]);
  EXPECT_DOUBLE_EQ(after[after.size() - 2].close, 1.3010);
}

// An admin's mail reaches the live session through the notification, not a poll.
TEST_F(ClusterTest, MailFromAnAdminReachesTheLiveSessionOnASessionServer) {
  auto session = Start(Role::Session);
  ASSERT_TRUE(session->started());
  Live live;
  ASSERT_TRUE(live.Open(session->port()));
  ASSERT_TRUE(live.WaitMailOrNews(1, 0));  // the welcome mail, with the account
  {
    auto db = AccountDb::Open(base_.place(), nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(MailAndNews::AddMail(*db, kAccount, "Desk", "Margin", "Body text", 1000));
    ASSERT_TRUE(NotifyAccount(db->db(), kAccount));  // what send-mail does after storing it
  }
  ASSERT_TRUE(live.WaitMailOrNews(2, 0));
  EXPECT_EQ(std::string(live.mails_[1].begin() + 204, live.mails_[1].end()), "Body text");
}

// A trail asked for through a session process is the market's to run: the market hears that the
// account changed, reads the distance with the trade and moves the stop, then closes on it.
TEST_F(ClusterTest, ATrailingStopAskedOfASessionServerIsRunByTheMarket) {
  auto market = Start(Role::Market);
  auto session = Start(Role::Session);
  ASSERT_TRUE(market->started() && session->started());
  const int port = session->port();
  ASSERT_TRUE(MarketMovesTo(port, "EURUSD", 1.3000, 1.3002));
  ASSERT_EQ(OpenOn(port, MakeOrder("EURUSD", 0, 100, 0)), 0);
  const auto open = Ints("SELECT ticket FROM trades WHERE account = ? AND closed = 0", kAccount, 1);
  ASSERT_EQ(open.size(), 1u);
  const int32_t ticket = int32_t(open[0]);
  {
    Session s;
    ASSERT_TRUE(s.Open(port));
    ASSERT_EQ(link::SetTrailingStop(*s.channel, ticket, 20), 0);
  }
  auto stop = [&] {
    auto db = AccountDb::Open(base_.place(), nullptr);
    if (!db) return -1.0;
    Statement s(db->db(), "SELECT sl FROM trades WHERE ticket = ? AND closed = 0");
    s.Bind(1, int64_t(ticket));
    return s.Row() ? s.Real(0) : -1.0;
  };
  // The price is set again until the market, which may hear of the trail after a tick, trails.
  auto until = [&](double bid, double ask, double wanted) {
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      prices_->Set("EURUSD", bid, ask);
      if (std::fabs(stop() - wanted) < 1e-9) return true;
    }
    return false;
  };
  ASSERT_TRUE(until(1.3020, 1.3022, 1.3000));
  ASSERT_TRUE(MarketMovesTo(port, "EURUSD", 1.3012, 1.3014));
  EXPECT_NEAR(stop(), 1.3000, 1e-9);  // never loosened
  ASSERT_TRUE(until(1.2998, 1.3000, -1.0));
  auto db = AccountDb::Open(base_.place(), nullptr);
  ASSERT_TRUE(db);
  Statement closed(db->db(), "SELECT comment, close_price FROM trades WHERE ticket = ? AND closed = 1");
  closed.Bind(1, int64_t(ticket));
  ASSERT_TRUE(closed.Row());
  EXPECT_EQ(closed.Text(0), "[sl]");
  EXPECT_EQ(closed.Real(1), 1.2998);
}

TEST_F(ClusterTest, ASessionServerRunsNoTriggers) {
  auto session = Start(Role::Session);
  ASSERT_TRUE(session->started());
  const int port = session->port();
  // The test speaks for a market here, the way the market process does.
  auto publish = [&](double bid, double ask) {
    auto db = AccountDb::Open(base_.place(), nullptr);
    ASSERT_TRUE(db);
    MarketTick t;
    t.symbol = size_t(kPair - 1);
    t.quote = {int32_t(std::time(nullptr)), bid, ask, ask, bid};
    for (const auto& payload : EncodeTicks({t})) ASSERT_TRUE(Notify(db->db(), kTicksChannel, payload));
  };
  ASSERT_TRUE(SeenOn(port, "EURUSD", 1.3000, 1.3002, [&] { publish(1.3000, 1.3002); }));
  Live live;
  ASSERT_TRUE(live.Open(port));
  ASSERT_TRUE(live.Subscribe(kSymbolCount));
  ASSERT_EQ(OpenOn(port, MakeOrder("EURUSD", 0, 100, 0, 1.2950)), 0);
  ASSERT_TRUE(live.WaitTrades([](const auto& t) { return t.size() == 1; }));
  const int32_t ticket = live.trades()[0].Ticket();

  // The client is shown a price beyond the stop, and the position stays open.
  auto beyond = [](const core::TickRecord& t) { return t.symbolIndex == kPair && t.bid == float(1.2940); };
  bool shown = false;
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       !shown && std::chrono::steady_clock::now() < deadline;) {
    publish(1.2940, 1.2942);
    shown = live.WaitTick(beyond, 1);
  }
  ASSERT_TRUE(shown);
  EXPECT_EQ(Ints("SELECT closed FROM trades WHERE ticket = ?", ticket, 1), std::vector<int64_t>{0});

  // The stop is the market's to run: once one starts, the position closes.
  auto market = Start(Role::Market);
  ASSERT_TRUE(market->started());
  bool closed = false;
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       !closed && std::chrono::steady_clock::now() < deadline;) {
    prices_->Set("EURUSD", 1.2940, 1.2942);
    closed = live.WaitTrades([](const auto& t) { return t.empty(); }, 1);
  }
  ASSERT_TRUE(closed);
  EXPECT_EQ(Ints("SELECT COUNT(*) FROM trades WHERE ticket = ? AND closed = 1", ticket, 1), std::vector<int64_t>{1});
}

// A market and its session processes started at once on a new database all make or find its
// tables: the one that loses the race for the layout takes its turn again.
TEST(ClusterStartTest, ProcessesStartingTogetherOnANewDatabaseAllOpenIt) {
  for (int round = 0; round < 3; ++round) {
    TestDatabase fresh(Backend::Postgres);
    ASSERT_TRUE(fresh.ok()) << fresh.error();
    constexpr int kProcesses = 6;
    std::atomic<int> opened{0};
    std::vector<std::thread> starters;
    starters.reserve(kProcesses);
    for (int i = 0; i < kProcesses; ++i)
      starters.emplace_back([&] {
        std::string error;
        if (AccountDb::Open(fresh.place(), &error)) ++opened;
      });
    for (auto& t : starters) t.join();
    EXPECT_EQ(opened, kProcesses) << "round " << round;
  }
}

// A PostgreSQL cluster of the test's own (tests/server/pg-cluster), which it stops and starts.
class OwnCluster {
 public:
  OwnCluster() : dir_(scratch_.path() / "pg") { ok_ = Run("start"); }
  ~OwnCluster() { Run("stop"); }
  bool ok() const { return ok_; }
  const char* dir() const { return dir_.c_str(); }
  bool Halt() { return Run("halt"); }
  bool Resume() { return Run("resume"); }

 private:
  bool Run(const char* command) {
    std::string line =
        std::string("bash '") + FW_PG_CLUSTER_SCRIPT + "' " + command + " '" + dir_.string() + "' >/dev/null";
    return std::system(line.c_str()) == 0;
  }
  test::TempDir scratch_;
  std::filesystem::path dir_;
  bool ok_ = false;
};

// Made before the database in it and stopped after it is dropped.
struct WithOwnCluster {
  OwnCluster own;
};

class ClusterOutageTest : private WithOwnCluster, public ClusterTest {
 protected:
  ClusterOutageTest() : ClusterTest(own.dir()) {}
  OwnCluster& cluster() { return own; }
};

// The database stopping under a market and a session server: trades are refused with "No
// connection." meanwhile, both reconnect once it is back, and every acknowledged trade is there.
TEST_F(ClusterOutageTest, TheDatabaseGoingAwayRefusesTradesAndLosesNothingAcknowledged) {
  ASSERT_TRUE(cluster().ok());
  auto market = Start(Role::Market);
  auto session = Start(Role::Session);
  ASSERT_TRUE(market->started() && session->started());
  const int port = session->port();
  ASSERT_TRUE(MarketMovesTo(port, "EURUSD", 1.3000, 1.3002));

  int acknowledged = 0;
  for (int i = 0; i < 3; ++i) acknowledged += OpenOn(port, MakeOrder("EURUSD", 0, 100, 0)) == 0;
  ASSERT_EQ(acknowledged, 3);
  Session before;  // logged in while the database was there
  ASSERT_TRUE(before.Open(port));

  ASSERT_TRUE(cluster().Halt());
  link::Requote q;
  auto order = MakeOrder("EURUSD", 0, 100, 0);
  EXPECT_EQ(link::OpenOrder(*before.channel, &order, &q), link::Result::NoConnection);
  {
    link::ServerConnection c;
    ASSERT_TRUE(c.Connect("127.0.0.1", port));
    EXPECT_EQ(c.Login(kAccount, kTestPassword), link::Result::NoConnection);  // not "invalid account"
  }

  ASSERT_TRUE(cluster().Resume());
  // Within the servers' backoff (at most 5 s between attempts) trades are taken again.
  int after = -1;
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       after != 0 && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    after = OpenOn(port, MakeOrder("EURUSD", 0, 100, 0));
    EXPECT_TRUE(after == 0 || after == int(link::Result::NoConnection) || after == -1) << after;
  }
  ASSERT_EQ(after, 0);
  ++acknowledged;
  EXPECT_EQ(Ints("SELECT COUNT(*) FROM trades WHERE account = ? AND type = 0 AND closed = 0", kAccount, 1),
            std::vector<int64_t>{acknowledged});
  // The market's notifications reach the session again.
  EXPECT_TRUE(MarketMovesTo(port, "EURUSD", 1.3100, 1.3102));
}

}  // namespace
}  // namespace fw::server
