// Processes dying under trading, as programs: a session server killed with -9 while a terminal
// trades through HAProxy (its clients go on through the other server, and every trade answered
// Ok is in the database and in the account pushed afterwards), and the market killed with -9
// while it closes positions on their stops (after its restart each is closed exactly once).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Accounts.h"
#include "Notifications.h"
#include "HaproxyProcess.h"
#include "LiveSession.h"
#include "Orders.h"
#include "support/ServerProcess.h"
#include "TestDatabase.h"
#include "core/Md5.h"
#include "link/ConnectionChannel.h"
#include "link/ServerConnection.h"
#include "link/TradeRequests.h"
#include "support/Ports.h"

namespace fw::server {

using fw::test::ServerProcess;
namespace {

TEST(ClusterFaultTest, ASessionServerKilledLosesNoAcknowledgedTrade) {
  TestDatabase base(Backend::Postgres);
  ASSERT_TRUE(base.ok()) << base.error();
  {
    auto db = AccountDb::Open(base.place(), nullptr);
    ASSERT_TRUE(db);
    Account a;
    a.number = kTestAccount;
    a.key = core::Md5::Of(kTestPassword);
    ASSERT_EQ(OpenAccount(*db, a, 100000, std::time(nullptr)), kTestAccount);
  }
  const std::string uri = base.place().uri;
  ServerProcess market({{"--role", "market", "--database", uri, "--always-open", "--history-days", "1"}, ""});
  ASSERT_TRUE(market.WaitForOutput("no client port")) << market.output();
  std::vector<std::unique_ptr<ServerProcess>> sessions;
  std::vector<int> ports;
  for (int i = 0; i < 2; ++i) {
    sessions.push_back(std::make_unique<ServerProcess>(
        ServerProcess::Setup{{"--role", "session", "--listen", "127.0.0.1:0", "--database", uri, "--always-open",
                              "--history-days", "1", "--proxy-protocol"},
                             ""}));
    ports.push_back(sessions.back()->Port());
    ASSERT_GT(ports.back(), 0) << sessions.back()->output();
  }
  HaproxyProcess proxy(base.scratch(), ports, test::ClosedPort());
  ASSERT_TRUE(proxy.ready());

  // 20 rounds of one order each, as the trade dialog sends them; a round without an answer is
  // tried again on a new connection.
  std::atomic<int> acknowledged{0}, unanswered{0};
  std::atomic<bool> stop{false};
  std::thread trader([&] {
    while (acknowledged < 20 && !stop) {
      link::ServerConnection c;
      if (!c.Connect("127.0.0.1", proxy.port()) || c.Login(kTestAccount, kTestPassword) != link::Result::Ok) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      link::ConnectionChannel ch(c);
      auto order = MakeOrder("AUDJPY", 0, 10, 0);  // market execution
      link::Requote q;
      int answer = link::Code(link::OpenOrder(ch, &order, &q));
      if (answer == 0) ++acknowledged;
      else if (answer < 0 || answer == 2) ++unanswered;  // no answer, or the connection ended
    }
  });
  // Kill the server the rounds go to (all from one address: one of the two) in mid-run.
  while (acknowledged < 10) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  size_t victim = sessions[0]->OutputSoFar().find("trade ") != std::string::npos ? 0 : 1;
  ASSERT_EQ(kill(sessions[victim]->pid(), SIGKILL), 0);
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       acknowledged < 20 && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  stop = true;
  trader.join();
  ASSERT_EQ(acknowledged, 20);
  EXPECT_NE(sessions[1 - victim]->OutputSoFar().find("trade "), std::string::npos);  // the rest went to the other

  int64_t stored = 0;
  {
    auto db = AccountDb::Open(base.place(), nullptr);
    ASSERT_TRUE(db);
    Statement s(db->db(), "SELECT COUNT(*) FROM trades WHERE account = ? AND type = 0 AND closed = 0");
    s.Bind(1, int64_t(kTestAccount));
    ASSERT_TRUE(s.Row());
    stored = s.Int(0);
  }
  // Every acknowledged order is there; an order in flight at the kill may be too.
  EXPECT_GE(stored, acknowledged.load());
  EXPECT_LE(stored, acknowledged.load() + unanswered.load());
  Live live;
  ASSERT_TRUE(live.Open(proxy.port()));
  EXPECT_TRUE(live.WaitTrades([&](const auto& t) { return int64_t(t.size()) == stored; }));
}

// Positions whose stops the market's prices reach at once (a buy's stop above any bid, a sell's
// below any ask), each of its own volume so that each close books a different amount. The market
// is killed with -9 once it has begun closing them, and started again.
TEST(ClusterFaultTest, AMarketKilledWhileStopsTriggerClosesEachExactlyOnceAfterItsRestart) {
  TestDatabase base(Backend::Postgres);
  ASSERT_TRUE(base.ok()) << base.error();
  constexpr double kDeposit = 1000000;
  auto db = AccountDb::Open(base.place(), nullptr);
  ASSERT_TRUE(db);
  {
    Account a;
    a.number = kTestAccount;
    a.key = core::Md5::Of(kTestPassword);
    ASSERT_EQ(OpenAccount(*db, a, kDeposit, std::time(nullptr)), kTestAccount);
  }
  auto count = [&](const char* sql, int64_t from) {
    Statement s(db->db(), sql);
    s.Bind(1, int64_t(kTestAccount));
    s.Bind(2, from);
    return s.Row() ? s.Int(0) : -1;
  };
  const std::vector<std::string> args = {
      "--role", "market", "--database", base.place().uri, "--always-open", "--tick-rate", "400", "--history-days", "1"};
  // The killed market's connection, and with it its claim, ends soon after it: until then a new
  // one refuses to start.
  auto startMarket = [&]() -> std::unique_ptr<ServerProcess> {
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
      auto market = std::make_unique<ServerProcess>(ServerProcess::Setup{args, ""});
      if (market->WaitForOutput("no client port")) return market;
      market->Wait();
      if (market->output().find("another market process") == std::string::npos) {
        ADD_FAILURE() << market->output();
        return nullptr;
      }
    }
    return nullptr;
  };

  constexpr int kPositions = 150;
  const char* symbols[] = {"EURUSD", "GBPUSD", "USDJPY"};
  const double opens[] = {1.08, 1.26, 148.0};
  auto market = startMarket();
  ASSERT_TRUE(market);
  // Killed before the first close or after the last, a round shows nothing of a close cut short:
  // the round is played again with new positions.
  int64_t firstTicket = 0, total = 0, closedAtKill = 0;
  bool halfway = false;
  for (int round = 0; round < 3 && !halfway; ++round) {
    {
      Transaction tx(db->db());
      ASSERT_TRUE(tx.ok());
      for (int k = 0; k < kPositions; ++k) {
        Statement s(db->db(),
                    "INSERT INTO trades(account, symbol, type, volume, open_time, open_price, sl, tp) "
                    "VALUES(?, ?, ?, ?, ?, ?, ?, 0)");
        const bool buy = k % 2 == 0;
        s.Bind(1, kTestAccount);
        s.Bind(2, std::string(symbols[k % 3]));
        s.Bind(3, buy ? 0 : 1);
        s.Bind(4, 10 + k);
        s.Bind(5, int64_t(std::time(nullptr)));
        s.Bind(6, opens[k % 3]);
        s.Bind(7, buy ? 1000.0 : 0.001);
        ASSERT_TRUE(s.Done());
        if (k == 0) firstTicket = db->db().LastInsertId();
      }
      ASSERT_TRUE(tx.Commit());
    }
    total += kPositions;
    ASSERT_TRUE(NotifyAccount(db->db(), kTestAccount));
    const char* closedSince = "SELECT COUNT(*) FROM trades WHERE account = ? AND ticket >= ? AND closed = 1";
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         count(closedSince, firstTicket) < 1 && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(kill(market->pid(), SIGKILL), 0);
    market->Wait();
    closedAtKill = count(closedSince, firstTicket);
    halfway = closedAtKill < kPositions;
    market = startMarket();
    ASSERT_TRUE(market);
    const char* open = "SELECT COUNT(*) FROM trades WHERE account = ? AND ticket >= ? AND closed = 0";
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         count(open, 0) != 0 && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(count(open, 0), 0) << market->OutputSoFar();
  }
  EXPECT_TRUE(halfway) << "every round's market was killed after its last close";
  RecordProperty("closed_before_the_kill", std::to_string(closedAtKill));

  // One row per position, each closed once by its stop, and the balance moved once per close.
  Statement rows(db->db(),
                 "SELECT COUNT(*), COUNT(DISTINCT ticket), SUM(CASE WHEN comment = '[sl]' THEN 1 ELSE 0 END), "
                 "SUM(profit + commission + swap) FROM trades WHERE account = ? AND type IN (0, 1)");
  rows.Bind(1, int64_t(kTestAccount));
  ASSERT_TRUE(rows.Row());
  EXPECT_EQ(rows.Int(0), total);
  EXPECT_EQ(rows.Int(1), total);
  EXPECT_EQ(rows.Int(2), total);
  const double booked = rows.Real(3);
  EXPECT_NE(booked, 0);
  auto account = db->Find(kTestAccount);
  ASSERT_TRUE(account);
  EXPECT_NEAR(account->balance, kDeposit + booked, 1e-6);
}

}  // namespace
}  // namespace fw::server
