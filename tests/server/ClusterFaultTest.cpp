// Processes dying under trading, as programs: a session server killed with -9 while a terminal
// trades through HAProxy. Its clients go on through the other server, and every trade answered
// Ok is in the database and in the account pushed afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Accounts.h"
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

}  // namespace
}  // namespace fw::server
