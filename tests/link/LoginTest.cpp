// Login over a socketpair: the packet byte by byte, the answers, and the session cipher after it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/ScriptedPeer.h"
#include "core/Scramble.h"
#include "link/LoginPacket.h"
#include "link/ResultCodes.h"
#include "link/ServerConnection.h"

namespace fw::link {
namespace {

using test::Bytes;
using test::SocketPair;

constexpr std::time_t kNow = 0x65A1B2C3;  // low 12 bits: 0x2C3
constexpr int32_t kAccount = 123456;      // 40 E2 01 00

// The packet for account 123456, password "secret" at time 0x65A1B2C3, worked out by hand:
// MD5("secret") = 5E BE 22 94 EC D0 E0 F0 8E AB 76 90 D2 A6 EE 69, key proof
// 00 A2 C2 22 6C 6C 50 20 F0 92 57 96 B0 DE 7A 3E; plain bytes 1..24 are
// C3 02 | 40 E2 01 00 | 7E 01 | proof, scrambled with the table as one block, then 00 00 alone.
const std::vector<uint8_t> kSecretPacket = {0x00, 0x99, 0x5E, 0x35, 0x21, 0x43, 0x37, 0xDE, 0x8F,
                                            0xCC, 0xFC, 0x8A, 0x53, 0x37, 0xDE, 0xE3, 0xA9, 0xF3,
                                            0x24, 0x6C, 0x6C, 0x3D, 0xEF, 0x22, 0xEC, 0x5A, 0x1D};

std::vector<uint8_t> AsBytes(const std::string& s) { return {s.begin(), s.end()}; }

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TransportTimings t;
    t.socketTimeout = std::chrono::milliseconds(3000);
    t.sleep = [](std::chrono::milliseconds) {};
    conn_.SetTimings(t);
    conn_.SetClock([this] { return now_; });
    ASSERT_EQ(conn_.AdoptSocket(pair_.near), 1);
  }

  // What the server sends after accepting: 00, then one byte through its send chain.
  std::string Acceptance(uint8_t extra, SessionCipher& server) {
    uint8_t b = extra;
    server.SendStep(&b, 1);
    return Bytes({0x00, b});
  }

  SocketPair pair_;
  ServerConnection conn_;
  std::time_t now_ = kNow;
};

TEST_F(LoginTest, PacketMatchesKnownBytes) {
  SessionCipher server;
  server.SetKey(SessionCipher::KeyOf("secret"));
  pair_.Write(Acceptance(0x33, server));
  ASSERT_EQ(conn_.Login(kAccount, "secret"), Result::Ok);
  EXPECT_EQ(AsBytes(pair_.Read(27)), kSecretPacket);
}

TEST_F(LoginTest, PacketFieldsAfterUnscrambling) {
  pair_.Write(Bytes({0x06}));
  ASSERT_EQ(conn_.Login(0x01020304, "pw"), Result::InvalidAccount);
  const std::string raw = pair_.Read(27);
  ASSERT_EQ(raw.size(), 27u);
  std::vector<uint8_t> p = AsBytes(raw);

  EXPECT_EQ(p[0], 0x00);  // the command is never scrambled
  // Two zero bytes scrambled alone: T[0] and T[0] + T[1], low 8 bits.
  EXPECT_EQ(p[25], uint8_t(core::ScrambleTable[0]));
  EXPECT_EQ(p[26], uint8_t(core::ScrambleTable[0] + core::ScrambleTable[1]));

  core::UnscrambleBlock(&p[1], 24);
  core::UnscrambleBlock(&p[25], 2);
  EXPECT_EQ(p[1], 0xC3);
  EXPECT_EQ(p[2], 0x02);  // bits 8-11 only, upper nibble 0
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 3, p.begin() + 7), (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(p[7], 0x7E);
  EXPECT_EQ(p[8], 0x01);
  const SessionCipher::Key key = SessionCipher::KeyOf("pw");
  EXPECT_EQ(p[9], 0x00);
  for (size_t i = 1; i < 16; ++i) EXPECT_EQ(p[9 + i], uint8_t(key[i] ^ uint8_t(key[i - 1] + key[i])));
  EXPECT_EQ(p[25], 0x00);
  EXPECT_EQ(p[26], 0x00);

  // The server-side reader agrees.
  LoginPacket packet;
  std::memcpy(packet.data(), raw.data(), packet.size());
  const LoginFields f = ReadLoginPacket(packet);
  EXPECT_EQ(f.timeBits, 0x2C3);
  EXPECT_EQ(f.account, 0x01020304);
  EXPECT_EQ(f.build, 382);
  EXPECT_EQ(f.keyProof, SessionCipher::KeyProof(key));
}

TEST_F(LoginTest, TimeBitsChangeEveryLaterByteOfTheFirstBlock) {
  const LoginPacket a = BuildLoginPacket(kAccount, SessionCipher::KeyOf("secret"), kNow);
  const LoginPacket b = BuildLoginPacket(kAccount, SessionCipher::KeyOf("secret"), kNow + 3);
  for (size_t i = 1; i <= 24; ++i) EXPECT_NE(a[i], b[i]) << "byte " << i;
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[25], b[25]);
  EXPECT_EQ(a[26], b[26]);
  // Only the low 12 bits of the time count.
  EXPECT_EQ(BuildLoginPacket(kAccount, SessionCipher::KeyOf("secret"), kNow + 0x1000), a);
}

TEST_F(LoginTest, AcceptedLoginReadsTheCipheredByteAndStartsBothChains) {
  // Traffic before the login moves both chains; the login starts them afresh.
  uint8_t before[5] = {9, 8, 7, 6, 5};
  ASSERT_EQ(conn_.Send(before, 5), 1);
  pair_.Write("xyz");
  ASSERT_EQ(conn_.Receive(before, 3), 1);
  ASSERT_EQ(pair_.Read(5).size(), 5u);

  SessionCipher server;
  server.SetKey(SessionCipher::KeyOf("secret"));
  pair_.Write(Acceptance(0x5C, server));
  ASSERT_EQ(conn_.Login(kAccount, "secret"), Result::Ok);
  pair_.Read(27);
  EXPECT_TRUE(conn_.LoggedIn());
  EXPECT_TRUE(conn_.IsOpen());
  EXPECT_EQ(conn_.Account(), kAccount);
  EXPECT_EQ(conn_.Password(), "secret");
  EXPECT_EQ(conn_.Cipher().key(), SessionCipher::KeyOf("secret"));
  EXPECT_EQ(conn_.Cipher().receiveChain(), 0x5C);
  EXPECT_EQ(conn_.Cipher().receivePosition(), 1u);
  EXPECT_EQ(conn_.Cipher().sendChain(), 0);
  EXPECT_EQ(conn_.Cipher().sendPosition(), 0);

  // The first byte sent after the login is scrambled with K[0] alone.
  const SessionCipher::Key k = SessionCipher::KeyOf("secret");
  uint8_t ping[3] = {0x01, 0x02, 0x03};
  ASSERT_EQ(conn_.Send(ping, 3), 1);
  const std::vector<uint8_t> wire = AsBytes(pair_.Read(3));
  ASSERT_EQ(wire.size(), 3u);
  EXPECT_EQ(wire[0], uint8_t(0x01 ^ k[0]));
  EXPECT_EQ(wire[1], uint8_t(0x02 ^ uint8_t(0x01 + k[1])));
  EXPECT_EQ(wire[2], uint8_t(0x03 ^ uint8_t(0x02 + k[2])));

  // The server's stream continues after the byte Login consumed.
  uint8_t reply[4] = {0x00, 0x10, 0x20, 0x30};
  server.SendStep(reply, 4);
  pair_.Write(std::string(reinterpret_cast<char*>(reply), 4));
  uint8_t got[4] = {};
  ASSERT_EQ(conn_.Receive(got, 4), 1);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 4), (std::vector<uint8_t>{0x00, 0x10, 0x20, 0x30}));
}

struct AnswerCase {
  const char* name;
  std::string answer;  // what the server sends before it ends its side
  int result;
  bool open;
  bool loggedIn;
};

TEST_F(LoginTest, AnswersFromTheServer) {
  const AnswerCase cases[] = {
      {"invalid account", Bytes({0x06}), 6, false, false},
      {"server busy", Bytes({0x04}), 4, false, false},
      {"old version", Bytes({0x0F}), 15, false, false},
      {"byte 255", Bytes({0xFF}), 255, false, false},
      {"no answer", "", 2, false, false},
      // An acceptance without the ciphered byte still reports 0, but the connection is gone.
      {"accepted, then closed", Bytes({0x00}), 0, false, true},
  };
  for (const AnswerCase& c : cases) {
    SocketPair pair;
    ServerConnection conn;
    TransportTimings t;
    t.sleep = [](std::chrono::milliseconds) {};
    conn.SetTimings(t);
    ASSERT_EQ(conn.AdoptSocket(pair.near), 1);
    pair.Write(c.answer);
    pair.EndFarWrites();
    EXPECT_EQ(Code(conn.Login(kAccount, "tried")), c.result) << c.name;
    EXPECT_EQ(conn.IsOpen(), c.open) << c.name;
    EXPECT_EQ(conn.LoggedIn(), c.loggedIn) << c.name;
    EXPECT_EQ(conn.Password(), "tried") << c.name;  // the password just tried stays
    EXPECT_EQ(conn.Account(), kAccount) << c.name;
  }
}

TEST_F(LoginTest, RefusedBeforeSendingOnBadArguments) {
  struct Case {
    int32_t account;
    const char* password;
  } cases[] = {{0, "pw"}, {-5, "pw"}, {kAccount, ""}, {kAccount, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(conn_.Login(c.account, c.password), Result::Error) << c.account;
    EXPECT_TRUE(conn_.IsOpen());
    EXPECT_EQ(conn_.Password(), "");
    EXPECT_EQ(conn_.Account(), 0);
  }
  int ready = -1;
  ASSERT_EQ(conn_.Close(), 1);
  EXPECT_EQ(conn_.IsReadable(ready), 0);
  EXPECT_EQ(pair_.Read(1), "");  // nothing was sent
  ServerConnection closed;
  EXPECT_EQ(closed.Login(kAccount, "pw"), Result::Error);
}

TEST_F(LoginTest, LongPasswordKeptTo31CharactersButKeyedInFull) {
  const std::string password(40, 'p');
  pair_.Write(Bytes({0x06}));
  ASSERT_EQ(conn_.Login(kAccount, password.c_str()), Result::InvalidAccount);
  EXPECT_EQ(conn_.Password(), std::string(31, 'p'));
  EXPECT_EQ(conn_.Cipher().key(), SessionCipher::KeyOf(password));
}

TEST_F(LoginTest, FailedSendClosesAndReturns2) {
  pair_.CloseFar();
  EXPECT_EQ(conn_.Login(kAccount, "secret"), Result::Error);
  EXPECT_FALSE(conn_.IsOpen());
}

TEST(ReceiveResult, CipheredAndRawBytes) {
  SocketPair pair;
  ServerConnection conn;
  ASSERT_EQ(conn.AdoptSocket(pair.near), 1);
  pair.Write(Bytes({0x0C, 0x41}));
  EXPECT_EQ(Code(conn.ReceiveRawResult()), 0x0C);
  // Key all zero and chain 0: the first ciphered byte comes out as it went in.
  EXPECT_EQ(Code(conn.ReceiveResult()), 0x41);
  EXPECT_EQ(conn.Cipher().receiveChain(), 0x41);
  pair.CloseFar();
  EXPECT_EQ(conn.ReceiveResult(), Result::Error);
  EXPECT_FALSE(conn.IsOpen());
  EXPECT_EQ(conn.ReceiveRawResult(), Result::Error);
}

TEST(ResultText, Table) {
  const struct {
    int code;
    const char* text;
  } cases[] = {{0, "ok"},
               {1, "ok"},
               {2, "error"},
               {3, "invalid parameters"},
               {4, "server is busy"},
               {5, "account disabled"},
               {6, "invalid account"},
               {7, "timeout"},
               {8, "invalid prices"},
               {9, "market is closed"},
               {10, "trade disabled"},
               {11, "not enough money"},
               {12, "price is changed"},
               {13, "off quotes"},
               {14, "dealer are busy"},
               {15, "old version"},
               {16, "multiple connections"},
               {17, "no connection"},
               {18, "not enough rights"},
               {19, "invalid S/L or T/P"},
               {20, "unknown error"},
               {24, "unknown error"},
               {-1, "unknown error"},
               {255, "unknown error"}};
  for (const auto& c : cases) EXPECT_STREQ(ResultText(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace fw::link
