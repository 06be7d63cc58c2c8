// Behind a TCP balancer every connection comes from the balancer: with the PROXY line (version 1)
// the server counts each client under its own address, and refuses connections whose line is bad.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "Accounts.h"
#include "LiveSession.h"
#include "support/TestServer.h"
#include "core/Md5.h"
#include "link/ConnectionChannel.h"
#include "link/Registration.h"
#include "link/ServerConnection.h"
#include "support/TempDir.h"

namespace fw::server {
namespace {

class ProxyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<TestServer>(dir_.path(), [this](ServerOptions& o) {
      o.proxyProtocol = true;
      o.registrationBurst = 1;
      o.log = true;
      o.logSink = [this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        log_ += line + "\n";
      };
    });
    ASSERT_TRUE(server_->started()) << server_->error();
    Account a;
    a.number = kTestAccount;
    a.key = core::Md5::Of(kTestPassword);
    ASSERT_EQ(OpenAccount(server_->server().Accounts(), a, 1000, 0), kTestAccount);
  }
  // A registration through a connection that opens with `line`: its answer code, -1 if none.
  int RegisterAfter(const std::string& line) {
    link::ServerConnection raw;
    if (!raw.Connect("127.0.0.1", server_->port())) return -1;
    if (raw.SendRaw(line.data(), long(line.size())) != 1) return -1;
    link::RegistrationDetails details;
    details.name = "Behind A Balancer";
    details.email = "b@example.test";
    auto record = link::BuildRegistrationRecord(details);
    link::ConnectionChannel ch(raw);
    return link::Code(link::RegisterDemo(ch, record));
  }

  // Waits (at most 10 s) until the server has logged `text`.
  bool Logged(const std::string& text) {
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
      std::lock_guard lock(logMutex_);
      if (log_.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  test::TempDir dir_;
  std::mutex logMutex_;
  std::string log_;  // guarded by logMutex_
  std::unique_ptr<TestServer> server_;
};

TEST_F(ProxyLineTest, RegistrationsAreLimitedPerClientAddressNotPerBalancer) {
  EXPECT_EQ(RegisterAfter("PROXY TCP4 10.0.0.1 127.0.0.1 40001 1950\r\n"), 0);
  EXPECT_EQ(RegisterAfter("PROXY TCP4 10.0.0.1 127.0.0.1 40002 1950\r\n"), 4);  // this client has had its one
  EXPECT_EQ(RegisterAfter("PROXY TCP4 10.0.0.2 127.0.0.1 40003 1950\r\n"), 0);
  EXPECT_EQ(RegisterAfter("PROXY TCP6 2001:db8::7 ::1 40004 1950\r\n"), 0);
}

// A connection is logged under its client's address; a health check (connect, close, nothing
// said) is not logged at all.
TEST_F(ProxyLineTest, TheLogNamesTheClientAndNotTheChecks) {
  for (int i = 0; i < 3; ++i) {
    link::ServerConnection check;
    ASSERT_TRUE(check.Connect("127.0.0.1", server_->port()));
  }
  EXPECT_EQ(RegisterAfter("PROXY TCP4 10.0.0.9 127.0.0.1 40009 1950\r\n"), 0);
  ASSERT_TRUE(Logged("close 10.0.0.9:40009"));
  const std::string log = Log();
  EXPECT_NE(log.find("connect 10.0.0.9:40009 through 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("from 10.0.0.9:40009"), std::string::npos) << log;  // the registration's line
  // Beside the start, only the registration's connection appears: its connect, its registration,
  // its close (the checks were accepted before it, and closed at once).
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
}

TEST_F(ProxyLineTest, ALoginFollowsTheLine) {
  link::ServerConnection c;
  ASSERT_TRUE(c.Connect("127.0.0.1", server_->port()));
  std::string line = "PROXY TCP4 192.0.2.9 127.0.0.1 51000 1950\r\n";
  ASSERT_EQ(c.SendRaw(line.data(), long(line.size())), 1);
  EXPECT_EQ(c.Login(kTestAccount, kTestPassword), link::Result::Ok);
  // A line that names no client (what a balancer's own check sends) keeps the socket's address.
  link::ServerConnection unknown;
  ASSERT_TRUE(unknown.Connect("127.0.0.1", server_->port()));
  std::string local = "PROXY UNKNOWN\r\n";
  ASSERT_EQ(unknown.SendRaw(local.data(), long(local.size())), 1);
  EXPECT_EQ(unknown.Login(kTestAccount, kTestPassword), link::Result::Ok);
}

TEST_F(ProxyLineTest, ABadLineClosesTheConnectionUnanswered) {
  const char* lines[] = {
      "PROXY TCP9 10.0.0.1 127.0.0.1 1 2\r\n",      // no such family
      "PROXY TCP4 10.0.0 127.0.0.1 1 2\r\n",        // not an address
      "PROXY TCP4 10.0.0.1 127.0.0.1 70000 2\r\n",  // not a port
      "PROXY TCP4 10.0.0.1\r\n",                    // fields missing
  };
  // Sent with a login behind it: the server reads the line, closes, and answers nothing.
  auto closedUnanswered = [&](const std::string& line) {
    link::ServerConnection c;
    if (!c.Connect("127.0.0.1", server_->port())) return false;
    if (c.SendRaw(line.data(), long(line.size())) != 1) return false;
    uint8_t byte = 0;
    return c.ReceiveRaw(&byte, 1) == 0;
  };
  for (const char* line : lines) EXPECT_TRUE(closedUnanswered(line)) << line;
  // No line end within the longest line the protocol allows.
  EXPECT_TRUE(closedUnanswered("PROXY TCP4 " + std::string(120, '1')));
  // After a good line the server answers (a registration is answered even when refused).
  EXPECT_GE(RegisterAfter("PROXY TCP4 10.0.0.3 127.0.0.1 40005 1950\r\n"), 0);
}

}  // namespace
}  // namespace fw::server
