// The per-account delay after failed logins, kept in the database so that every server process
// on it delays a guessed account alike, on SQLite and on PostgreSQL: first two throttles over two
// connections, then two servers, on a clock that moves only when the test says.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Accounts.h"
#include "TestDatabase.h"
#include "Throttle.h"
#include "core/Md5.h"
#include "link/LoginPacket.h"
#include "link/SessionCipher.h"
#include "support/TestServer.h"

namespace fw::server {
namespace {

using namespace std::chrono_literals;

constexpr int32_t kGuessed = 8101, kOther = 8102;
constexpr const char* kPassword = "right";
constexpr uint32_t kHome = 0x7F000001, kAway = 0x0A000001;

class LoginDelayTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base_.ok()) << base_.error();
    auto db = AccountDb::Open(base_.place(), nullptr);
    ASSERT_TRUE(db);
    for (int32_t n : {kGuessed, kOther}) {
      Account a;
      a.number = n;
      a.key = core::Md5::Of(kPassword);
      ASSERT_EQ(OpenAccount(*db, a, 1000, std::time(nullptr)), n);
    }
  }
  std::unique_ptr<TestServer> Start() {
    auto server = std::make_unique<TestServer>(base_.place().folder, [&](ServerOptions& o) {
      o.database = base_.place().uri;
      o.clock = [this] { return clock_.load(); };
      o.tickIntervalMs = 50;
      o.newsSeconds = 0;
    });
    EXPECT_TRUE(server->started()) << server->error();
    return server;
  }
  // Sends a login for `account` to `port` and, when `advance`, moves the clock on in steps of
  // 50 ms until it is answered (else waits up to 20 s with the clock held): the first byte of the
  // answer (-1 for none) and the clock when it came.
  std::pair<int, int64_t> Login(int port, int32_t account, const char* password, bool advance = true) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int answer = -1;
    auto packet = link::BuildLoginPacket(account, link::SessionCipher::KeyOf(password), std::time(nullptr));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        send(fd, packet.data(), packet.size(), 0) == ssize_t(packet.size())) {
      pollfd p{fd, POLLIN, 0};
      if (!advance) poll(&p, 1, 20000);
      for (int step = 0; advance && step < 400 && poll(&p, 1, 5) == 0; ++step) clock_ += 50;
      uint8_t byte = 0;
      if (recv(fd, &byte, 1, MSG_DONTWAIT) == 1) answer = byte;
    }
    close(fd);
    return {answer, clock_.load()};
  }

  TestDatabase base_{GetParam()};
  std::atomic<int64_t> clock_{int64_t(std::time(nullptr)) * 1000};
};

// Two throttles of two processes, each with its own connection: the waits one counts, the other
// keeps to, and a success through either clears them.
TEST_P(LoginDelayTest, TwoThrottlesOnOneDatabaseShareTheAccountsWaits) {
  auto first = AccountDb::Open(base_.place(), nullptr);
  auto second = AccountDb::Open(base_.place(), nullptr);
  ASSERT_TRUE(first && second);
  LoginThrottle a(&first->db()), b(&second->db());
  int64_t now = 1000000;
  EXPECT_LE(b.ReadyAt(kGuessed, kAway), 0);
  const int64_t expected[] = {250, 500, 1000, 2000, 4000, 4000};
  bool turn = false;
  for (int64_t wait : expected) {
    // Failures counted by either process add up.
    ((turn = !turn) ? a : b).Failed(kGuessed, kHome, now);
    EXPECT_EQ(b.ReadyAt(kGuessed, kAway), now + wait);
    EXPECT_EQ(a.ReadyAt(kGuessed, kAway), now + wait);
    now += wait;
  }
  EXPECT_LE(b.ReadyAt(kOther, kAway), 0);
  a.Succeeded(kGuessed);
  EXPECT_EQ(b.ReadyAt(kGuessed, kAway), 0);
  // Ten minutes after the last failure, the count starts again, and pruning forgets it.
  b.Failed(kOther, kAway, now);
  now += LoginThrottle::kForgetMs + 1;
  a.Failed(kOther, kHome, now);
  EXPECT_EQ(b.ReadyAt(kOther, kAway), now + 250);
  b.Prune(now + LoginThrottle::kForgetMs + 1);
  EXPECT_EQ(a.ReadyAt(kOther, kAway), 0);
}

// Guessing through one server makes the same account wait on another, with the same waits and
// answers a single server gives; the other server's own address limits are its own.
TEST_P(LoginDelayTest, FailedLoginsOnOneServerDelayTheAccountOnAnother) {
  auto first = Start();
  auto second = Start();
  ASSERT_TRUE(first->started() && second->started());
  // A failure is counted at a clock time no earlier than its login was sent: each answer comes
  // at least its wait after the previous login was sent.
  int64_t lastSent = clock_;
  const int64_t waits[] = {0, 250, 500, 1000};
  for (int64_t wait : waits) {
    const int64_t sent = clock_;
    auto [answer, at] = Login(first->port(), kGuessed, "guess");
    EXPECT_EQ(answer, 6);  // invalid account
    EXPECT_GE(at, lastSent + wait);
    lastSent = sent;
  }
  // Four failures in a row: the next login for the account is judged 2 s after the last.
  // Another account from the same address is judged at once there: that server's address has
  // failed nothing.
  const int64_t held = clock_;
  auto [other, otherAt] = Login(second->port(), kOther, kPassword, false);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(otherAt, held);
  auto [right, rightAt] = Login(second->port(), kGuessed, kPassword);
  EXPECT_EQ(right, 0);
  EXPECT_GE(rightAt, lastSent + 2000);
}

INSTANTIATE_TEST_SUITE_P(Backends, LoginDelayTest, kBothBackends, BackendName);

}  // namespace
}  // namespace fw::server
