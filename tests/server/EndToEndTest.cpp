// The server driven by the terminal's own link code over loopback.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/TempDir.h"
#include "support/TestServer.h"
#include "core/Le.h"
#include "core/Md5.h"
#include "core/Scramble.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/PushReaders.h"
#include "link/Registration.h"
#include "link/Requests.h"
#include "link/ServerConnection.h"
#include "link/SessionCipher.h"

namespace fw::server {
namespace {

// StartServer seeds this account and also kAccount + 1, a disabled one with the same password, so
// tests that need an unknown account have to use neither number.
constexpr int32_t kAccount = 5001;
constexpr const char* kPassword = "secret";

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { StartServer(); }

  // Runs from SetUp and again in the restart test. Accounts are written only when kAccount is
  // absent, so a second call on the same folder keeps whatever the first server stored there.
  void StartServer() {
    {
      // The inner scope ends this handle's life before TestServer is built on the same folder, so
      // the seeding code and the server do not hold the database at the same time.
      auto db = AccountDb::Open(data_.path(), nullptr);
      ASSERT_TRUE(db);
      if (!db->Find(kAccount)) {
        Account a;
        a.number = kAccount;
        a.key = core::Md5::Of(kPassword);
        a.name = "Test Trader";
        a.balance = 10000;
        ASSERT_TRUE(db->Put(a));
        // The same object is stored again with only the number and the disabled mark changed. Its
        // password therefore stays valid, and a refused login can only come from the mark.
        a.number = kAccount + 1;
        a.disabled = 1;
        ASSERT_TRUE(db->Put(a));
      }
    }
    server_ = std::make_unique<TestServer>(data_.path());
    ASSERT_TRUE(server_->started()) << server_->error();
  }

  // Returns -1 when the TCP connection itself fails, which keeps that case apart from the result
  // codes the tests expect: 0 for success, 5 and 6 for refusals.
  int Login(link::ServerConnection& c, int32_t account, const char* password) {
    if (!c.Connect("127.0.0.1", server_->port())) return -1;
    return link::Code(c.Login(account, password));
  }

  // Reads pushed messages until one with `wanted` arrives (others are skipped by their readers).
  bool NextPush(link::Channel& channel, uint8_t wanted) {
    // The limit turns a server that pushes only other messages into a failed test after 200 of
    // them, where an open loop would run on.
    for (int i = 0; i < 200; ++i) {
      uint8_t message = 0;
      // Only the type byte is taken. On success the body of the wanted message is still unread,
      // and the caller has to read it with the matching reader before using the channel for
      // anything else.
      if (!channel.Receive(&message, 1)) return false;
      if (message == wanted) return true;
      // A skipped message must be read to its end, or the next turn would take a byte of its body
      // for a message type. The wanted type is tested first, so its own body is left alone.
      if (message == link::msg::kPushTicks) {
        std::vector<core::TickRecord> ticks;
        if (link::ReadTickPacket(channel, ticks) < 0) return false;
      } else if (message == link::msg::kPushQuotes) {
        if (!link::ReadQuotePacket(channel)) return false;
      } else {
        // Without a reader for this type there is no way to find where the next message starts, so
        // the search gives up. An account push met while waiting for quotes ends here.
        return false;
      }
    }
    return false;
  }

  // Declared before server_ and so destroyed after it: the server goes down while its data folder
  // still exists. Keep this order.
  test::TempDir data_;
  std::unique_ptr<TestServer> server_;
};

TEST_F(EndToEndTest, LoginAnswers) {
  struct Case {
    int32_t account;
    const char* password;
    // A wrong password and an unknown account both give 6, so the answer does not tell which one
    // it was. The disabled account gives 5 with the right password.
    int expected;
  } cases[] = {{kAccount, kPassword, 0}, {kAccount, "wrong", 6}, {777, kPassword, 6}, {kAccount + 1, kPassword, 5}};
  for (const auto& c : cases) {
    link::ServerConnection connection;
    EXPECT_EQ(Login(connection, c.account, c.password), c.expected) << c.account << " " << c.password;
  }
}

TEST_F(EndToEndTest, AnOldBuildIsRefused) {
  link::ServerConnection connection;
  ASSERT_TRUE(connection.Connect("127.0.0.1", server_->port()));
  // Built by hand because the normal login fills in its own values. The fields sit back to back:
  // four bytes of account at 3, two bytes at 7, then the proof from 9. Account and proof are
  // valid, so the refusal is not about the password.
  uint8_t packet[27] = {0};
  core::PutI32(packet + 3, kAccount);
  core::PutI16(packet + 7, 381);
  auto proof = link::SessionCipher::KeyProof(core::Md5::Of(kPassword));
  std::copy(proof.begin(), proof.end(), packet + 9);
  // Scrambling comes after all fields are written. Byte 0 stays plain, bytes 1 to 24 form one
  // block and bytes 25 and 26 a second, which makes up the 27.
  core::ScrambleBlock(packet + 1, 24);
  core::ScrambleBlock(packet + 25, 2);
  ASSERT_TRUE(connection.SendRaw(packet, sizeof packet));
  EXPECT_EQ(connection.ReceiveRawResult(), link::Result::OldVersion);
}

TEST_F(EndToEndTest, SymbolsAccountSubscriptionQuotesAndTicks) {
  link::ServerConnection connection;
  ASSERT_EQ(Login(connection, kAccount, kPassword), 0);
  link::ConnectionChannel channel(connection);

  auto symbols = link::RequestSymbols(channel, {});
  ASSERT_TRUE(symbols);
  ASSERT_GE(symbols->size(), 24u);
  // Points into the vector held by symbols, which must stay alive and unchanged until the index is
  // read from it further down.
  const core::SymbolRecord* eurusd = nullptr;
  for (const auto& s : *symbols)
    if (s.Name() == "EURUSD") eurusd = &s;
  ASSERT_TRUE(eurusd);

  core::AccountEntry entry;
  core::AccountRecord record;
  ASSERT_EQ(link::RequestAccount(channel, entry, record), link::Result::Ok);
  EXPECT_EQ(entry.number, kAccount);
  EXPECT_EQ(entry.password, kPassword);
  EXPECT_EQ(entry.name, "Test Trader");
  EXPECT_EQ(entry.demo, 1);
  EXPECT_EQ(entry.balance, 10000);
  EXPECT_EQ(record.Balance(), 10000);

  // The open trades follow the account reply at once.
  ASSERT_TRUE(NextPush(channel, link::msg::kPushAccount));
  core::AccountRecord pushed = record;
  // The check inside the trades callback proves nothing if the callback is not called, so this
  // flag records that an empty list was really delivered.
  bool tradesSet = false;
  // The reader reaches the account state only through these three callbacks: one hands out the
  // current record, one stores the changed record, one receives the open trades.
  link::AccountPushTarget target{[&] { return pushed; }, [&](const core::AccountRecord& r) { pushed = r; },
                                 [&](const std::vector<core::TradeRecord>& trades) {
                                   tradesSet = true;
                                   EXPECT_TRUE(trades.empty());
                                 }};
  ASSERT_EQ(link::ReadAccountPush(channel, target), 1);
  EXPECT_TRUE(tradesSet);
  EXPECT_EQ(pushed.Balance(), 10000);

  int16_t index = int16_t(eurusd->SymbolIndex());
  ASSERT_EQ(link::SendSubscription(channel, std::span(&index, 1)), 1);
  // Tick packets that arrive first are read and dropped by NextPush. The quote body is then still
  // waiting for ReadQuotePacket on the next line.
  ASSERT_TRUE(NextPush(channel, link::msg::kPushQuotes));
  auto quotes = link::ReadQuotePacket(channel);
  ASSERT_TRUE(quotes);
  ASSERT_EQ(quotes->size(), 1u);
  EXPECT_EQ((*quotes)[0].symbolIndex, index);
  EXPECT_LT((*quotes)[0].bid, (*quotes)[0].ask);

  ASSERT_TRUE(NextPush(channel, link::msg::kPushTicks));
  std::vector<core::TickRecord> ticks;
  // A negative result means a failed read and 0 would be a packet without ticks, so the loop below
  // is sure to have something to check.
  ASSERT_GT(link::ReadTickPacket(channel, ticks), 0);
  for (const auto& t : ticks) EXPECT_EQ(t.symbolIndex, index);
  EXPECT_EQ(link::SendPing(channel), 1);
}

TEST_F(EndToEndTest, AMatchingDigestGetsNoTable) {
  core::Md5 md5;
  {
    link::ServerConnection connection;
    ASSERT_EQ(Login(connection, kAccount, kPassword), 0);
    link::ConnectionChannel channel(connection);
    auto symbols = link::RequestSymbols(channel, {});
    ASSERT_TRUE(symbols);
    // The digest covers the raw bytes of the records in the order received. Another order would
    // give another digest, and the second session would not match.
    for (const auto& s : *symbols) md5.Update(s.bytes().data(), s.bytes().size());
  }
  link::ServerConnection connection;
  ASSERT_EQ(Login(connection, kAccount, kPassword), 0);
  link::ConnectionChannel channel(connection);
  // An empty result alone could also mean a broken request. The open connection and the account
  // request that follows show that the server declined the table and kept the session usable.
  EXPECT_FALSE(link::RequestSymbols(channel, md5.Final()));
  EXPECT_TRUE(connection.IsOpen());
  core::AccountEntry entry;
  core::AccountRecord record;
  EXPECT_EQ(link::RequestAccount(channel, entry, record), link::Result::Ok);
}

TEST_F(EndToEndTest, HistoryForHourAndWeek) {
  link::ServerConnection connection;
  ASSERT_EQ(Login(connection, kAccount, kPassword), 0);
  link::ConnectionChannel channel(connection);
  auto digits = [](const std::string&) { return 4; };
  // Five days hold 5 * 24 = 120 hourly bars, so asking for more than 100 leaves some slack while
  // still catching large gaps.
  int32_t from = int32_t(std::time(nullptr)) - 5 * 86400;
  auto h1 = link::RequestHistory(channel, "EURUSD", 60, from, digits);
  ASSERT_TRUE(h1);
  ASSERT_GT(h1->size(), 100u);
  EXPECT_GE(h1->front().time, from);
  for (size_t k = 0; k < h1->size(); ++k) {
    EXPECT_EQ((*h1)[k].time % 3600, 0);
    if (k) {
      EXPECT_LT((*h1)[k - 1].time, (*h1)[k].time);
    }
  }
  // The period is in minutes: 7 * 24 * 60 = 10080 is one week, as 60 is one hour above.
  auto w1 = link::RequestHistory(channel, "EURUSD", 10080, 0, digits);
  ASSERT_TRUE(w1);
  ASSERT_GE(w1->size(), 4u);
  // Day 0 of Unix time was a Thursday, so adding 4 makes Sunday 0 and Monday 1. Day 4, for
  // example, gives (4 + 4) % 7 = 1, a Monday.
  for (const auto& b : *w1) EXPECT_EQ((b.time / 86400 + 4) % 7, 1) << "not a Monday: " << b.time;
  EXPECT_TRUE(link::RequestHistory(channel, "USDJPY", 1, from, digits));
  // An unknown symbol is answered with a count of 0, which the terminal takes as the end.
  EXPECT_FALSE(link::RequestHistory(channel, "NOSUCH", 60, 0, digits));
  // The failed request also closes the connection, so it has to stay the last one in this test.
  EXPECT_FALSE(connection.IsOpen());
}

TEST_F(EndToEndTest, RegistrationThenLoginThenPasswordChange) {
  link::RegistrationDetails details;
  details.name = "Jane Doe";
  details.country = "Utopia";
  details.email = "jane@example.test";
  details.deposit = "25000";
  details.leverage = "1:200";
  auto record = link::BuildRegistrationRecord(details);
  link::ServerConnection raw;
  ASSERT_TRUE(raw.Connect("127.0.0.1", server_->port()));
  link::ConnectionChannel rawChannel(raw);
  // On success the record passed in also carries the new account number and password, which are
  // read from it below.
  ASSERT_EQ(link::RegisterDemo(rawChannel, record), link::Result::Ok);
  int32_t number = record.Account();
  std::string password = record.Password();
  EXPECT_GT(number, 0);
  // Number, one separator and password must fit in 15 characters: a four-digit number leaves at
  // most ten for the password.
  EXPECT_LE(std::to_string(number).size() + 1 + password.size(), 15u);

  link::ServerConnection connection;
  ASSERT_EQ(Login(connection, number, password.c_str()), 0);
  link::ConnectionChannel channel(connection);
  core::AccountEntry entry;
  core::AccountRecord account;
  ASSERT_TRUE(link::RequestSymbols(channel, {}));
  ASSERT_EQ(link::RequestAccount(channel, entry, account), link::Result::Ok);
  EXPECT_EQ(entry.name, "Jane Doe");
  EXPECT_EQ(entry.balance, 25000);

  link::ServerConnection changer;
  ASSERT_EQ(Login(changer, number, password.c_str()), 0);
  link::ConnectionChannel changeChannel(changer);
  EXPECT_EQ(link::ChangePassword(changeChannel, "newpass1"), 1);
  link::ServerConnection again;
  EXPECT_EQ(Login(again, number, password.c_str()), 6);
  link::ServerConnection fresh;
  EXPECT_EQ(Login(fresh, number, "newpass1"), 0);
}

TEST_F(EndToEndTest, AnAccountSurvivesARestart) {
  link::RegistrationDetails details;
  details.name = "Restart Test";
  details.email = "r@example.test";
  auto record = link::BuildRegistrationRecord(details);
  {
    link::ServerConnection raw;
    ASSERT_TRUE(raw.Connect("127.0.0.1", server_->port()));
    link::ConnectionChannel rawChannel(raw);
    ASSERT_EQ(link::RegisterDemo(rawChannel, record), link::Result::Ok);
  }
  // The old server must be gone before StartServer opens the folder. Assigning over server_ alone
  // would build the new server first and destroy the old one afterwards.
  server_.reset();
  StartServer();
  link::ServerConnection connection;
  EXPECT_EQ(Login(connection, record.Account(), record.Password().c_str()), 0);
}

TEST_F(EndToEndTest, ANewerLiveSessionReplacesTheOlder) {
  link::ServerConnection first, second;
  ASSERT_EQ(Login(first, kAccount, kPassword), 0);
  link::ConnectionChannel one(first);
  ASSERT_TRUE(link::RequestSymbols(one, {}));
  ASSERT_EQ(Login(second, kAccount, kPassword), 0);
  link::ConnectionChannel two(second);
  // It takes the symbols request to make a session replace the older one. Logging in alone does
  // not, as the test with 600 logins to one account shows.
  ASSERT_TRUE(link::RequestSymbols(two, {}));
  uint8_t byte;
  EXPECT_EQ(first.Receive(&byte, 1), 0);  // closed by the server
  EXPECT_EQ(link::SendPing(two), 1);
  core::AccountEntry entry;
  core::AccountRecord record;
  EXPECT_EQ(link::RequestAccount(two, entry, record), link::Result::Ok);
}

TEST_F(EndToEndTest, ServesSixHundredConnectionsAtOnce) {
  std::vector<std::unique_ptr<link::ServerConnection>> open;
  for (int i = 0; i < 600; ++i) {
    auto c = std::make_unique<link::ServerConnection>();
    ASSERT_EQ(Login(*c, kAccount, kPassword), 0) << "connection " << i;
    open.push_back(std::move(c));
  }
  // Every one of them is still served.
  for (size_t i = 0; i < open.size(); i += 50) {
    link::ConnectionChannel channel(*open[i]);
    EXPECT_TRUE(link::RequestHistory(channel, "EURUSD", 1440, 0, [](const std::string&) { return 4; })) << i;
  }
}

TEST_F(EndToEndTest, GarbageIsDroppedWithoutHurtingOthers) {
  link::ServerConnection good;
  ASSERT_EQ(Login(good, kAccount, kPassword), 0);
  link::ConnectionChannel goodChannel(good);

  struct Case {
    const char* what;
    bool login;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"unknown first byte", false, {0x55, 1, 2, 3}},
      {"half a login, then silence is cut by the peer", false, {0x00, 1, 2}},
      {"unknown message after login", true, {0x0E}},
      {"subscription count out of range", true, {0x02, 0, 0x02, 0x00, 0x20}},
  };
  for (const auto& c : cases) {
    link::ServerConnection bad;
    if (c.login) {
      ASSERT_EQ(Login(bad, kAccount, kPassword), 0) << c.what;
      link::ConnectionChannel channel(bad);
      auto bytes = c.bytes;
      // A case with login and more than one byte is taken for the subscription case and loses its
      // first two bytes, so a new case of that shape needs its own handling.
      if (c.bytes.size() > 1) {
        // A symbols request first, so that the next 02 is a subscription.
        ASSERT_TRUE(link::RequestSymbols(channel, {})) << c.what;
        // Turns 02 00 02 00 20 into 02 00 20: the message byte and a little-endian count of 0x2000
        // = 8192, above the 4096 that the parser accepts.
        bytes.erase(bytes.begin(), bytes.begin() + 2);
        bytes.insert(bytes.begin(), 0x02);
        bytes.erase(bytes.begin() + 1);
      }
      ASSERT_TRUE(channel.Send(bytes.data(), long(bytes.size()))) << c.what;
    } else {
      ASSERT_TRUE(bad.Connect("127.0.0.1", server_->port()));
      ASSERT_TRUE(bad.SendRaw(c.bytes.data(), long(c.bytes.size())));
      // Length 3 picks out the half login. The client hangs up itself, so there is no answer to
      // wait for, and only the good connection's last request judges the outcome.
      if (c.bytes.size() == 3) {
        bad.Close();
        continue;
      }
    }
    uint8_t byte;
    EXPECT_EQ(bad.ReceiveRaw(&byte, 1), 0) << c.what;
  }
  EXPECT_TRUE(link::RequestSymbols(goodChannel, {}));
}

}  // namespace
}  // namespace fw::server
