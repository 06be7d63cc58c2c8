// Send and receive primitives over a socketpair: guards, the ten-waits rule, counters, lines,
// readiness, Close and Abort.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/ScriptedPeer.h"
#include "link/ServerConnection.h"

namespace fw::link {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::SocketPair;

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A short socket time-out makes a stalled peer show up at once; the retry waits are counted
    // instead of slept.
    timings_.socketTimeout = 5ms;
    timings_.retryWait = 100ms;
    timings_.sleep = [this](std::chrono::milliseconds d) {
      waited_.push_back(d);
      if (onWait_) onWait_();
    };
    conn_.SetTimings(timings_);
    ASSERT_EQ(conn_.AdoptSocket(pair_.near), 1);
  }

  TransportTimings timings_;
  std::vector<std::chrono::milliseconds> waited_;
  std::function<void()> onWait_;
  SocketPair pair_;
  ServerConnection conn_;
};

TEST(ServerConnectionState, FreshObject) {
  ServerConnection c;
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(c.Socket(), -1);
  EXPECT_EQ(c.Port(), 1950);
  EXPECT_STREQ(c.Host(), "");
  EXPECT_EQ(c.Account(), 0);
  EXPECT_EQ(c.Password(), "");
  EXPECT_FALSE(c.LoggedIn());
  EXPECT_EQ(c.Close(), 0);
  EXPECT_EQ(c.AdoptSocket(-1), 0);
}

// Higher layers create their connections themselves; their tests shorten the waits this way.
TEST(ServerConnectionState, NewConnectionsTakeTheDefaultTimings) {
  const TransportTimings saved = ServerConnection::DefaultTimings();
  EXPECT_EQ(saved.socketTimeout, 5000ms);
  EXPECT_EQ(saved.connectLimit, 10000ms);
  EXPECT_EQ(saved.retryWait, 100ms);
  int waits = 0;
  TransportTimings fast;
  fast.socketTimeout = 5ms;
  fast.retryWait = 7ms;
  fast.sleep = [&](std::chrono::milliseconds d) { waits += d == 7ms; };
  ServerConnection::SetDefaultTimings(fast);
  {
    SocketPair pair;
    ServerConnection conn;
    ASSERT_EQ(conn.AdoptSocket(pair.near), 1);
    char b;
    EXPECT_EQ(conn.ReceiveRaw(&b, 1), 0);
  }
  ServerConnection::SetDefaultTimings(saved);
  EXPECT_EQ(waits, 10);
}

TEST_F(TransportTest, GuardsFailWithoutTouchingTheSocket) {
  char b[4] = {};
  int ready = -1;
  EXPECT_EQ(conn_.SendRaw(nullptr, 1), 0);
  EXPECT_EQ(conn_.SendRaw(b, -1), 0);
  EXPECT_EQ(conn_.ReceiveRaw(nullptr, 1), 0);
  EXPECT_EQ(conn_.ReceiveRaw(b, -1), 0);
  EXPECT_EQ(conn_.ReadLine(nullptr, 10), 0);
  EXPECT_EQ(conn_.ReadLine(b, 0), 0);
  pair_.Write("x");
  // A length of 0 succeeds at once and leaves the waiting byte where it is.
  const uint32_t before = BytesReceived;
  EXPECT_EQ(conn_.ReceiveRaw(b, 0), 1);
  EXPECT_EQ(conn_.SendRaw(b, 0), 1);
  EXPECT_EQ(BytesReceived - before, 0u);
  ASSERT_EQ(conn_.IsReadable(ready), 1);
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(waited_.empty());

  ServerConnection closed;
  EXPECT_EQ(closed.SendRaw(b, 1), 0);
  EXPECT_EQ(closed.ReceiveRaw(b, 1), 0);
  EXPECT_EQ(closed.ReceiveRaw(b, 0), 0);
  EXPECT_EQ(closed.ReadLine(b, 3), 0);
  EXPECT_EQ(closed.IsReadable(ready), 0);
}

TEST_F(TransportTest, BytesPassUnchangedAndAreCounted) {
  const uint32_t sent = BytesSent, received = BytesReceived;
  const std::string out = Bytes({0x00, 0x01, 0xFF, 0x80, 0x7F});
  ASSERT_EQ(conn_.SendRaw(out.data(), long(out.size())), 1);
  EXPECT_EQ(pair_.Read(5), out);
  pair_.Write("abcdefg");
  char in[7];
  ASSERT_EQ(conn_.ReceiveRaw(in, 7), 1);
  EXPECT_EQ(std::string(in, 7), "abcdefg");
  EXPECT_EQ(BytesSent - sent, 5u);
  EXPECT_EQ(BytesReceived - received, 7u);
}

TEST_F(TransportTest, StalledPeerEndsReceiveAfterTenWaits) {
  pair_.Write("abc");
  const uint32_t received = BytesReceived;
  char in[5];
  EXPECT_EQ(conn_.ReceiveRaw(in, 5), 0);
  EXPECT_EQ(waited_, std::vector<std::chrono::milliseconds>(10, 100ms));
  EXPECT_EQ(BytesReceived - received, 3u);
  EXPECT_TRUE(conn_.IsOpen());  // a failed receive leaves closing to the caller
}

// Progress does not reset the count: the peer trickles one byte per wait.
TEST_F(TransportTest, WaitsCountAcrossProgress) {
  onWait_ = [this] { pair_.Write("z"); };
  char in[16];
  EXPECT_EQ(conn_.ReceiveRaw(in, 9), 1);
  EXPECT_EQ(waited_.size(), 9u);
  waited_.clear();
  // After the tenth wait the call ends without another attempt: the tenth byte stays unread.
  EXPECT_EQ(conn_.ReceiveRaw(in, 10), 0);
  EXPECT_EQ(waited_.size(), 10u);
  onWait_ = nullptr;
  ASSERT_EQ(conn_.ReceiveRaw(in, 1), 1);
  EXPECT_EQ(in[0], 'z');
}

TEST_F(TransportTest, StalledPeerEndsSendAfterTenWaits) {
  std::vector<char> big(8 << 20, 'q');  // far more than the socket buffers hold
  EXPECT_EQ(conn_.SendRaw(big.data(), long(big.size())), 0);
  EXPECT_EQ(waited_.size(), 10u);
  EXPECT_TRUE(conn_.IsOpen());
}

TEST_F(TransportTest, PeerClosingFailsAtOnce) {
  pair_.Write("ab");
  pair_.CloseFar();
  char in[4];
  EXPECT_EQ(conn_.ReceiveRaw(in, 4), 0);
  EXPECT_TRUE(waited_.empty());
  // Sending to a closed peer fails without a signal.
  EXPECT_EQ(conn_.SendRaw("xyz", 3), 0);
  EXPECT_TRUE(conn_.IsOpen());
}

TEST_F(TransportTest, SendAndReceiveThroughTheSessionCipher) {
  // Zero key: byte i goes out as p ^ previous p.
  uint8_t out[4] = {0x10, 0x20, 0x30, 0x40};
  ASSERT_EQ(conn_.Send(out, 4), 1);
  EXPECT_EQ(pair_.Read(4), Bytes({0x10, 0x30, 0x10, 0x70}));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x10, 0x30, 0x10, 0x70}));
  EXPECT_EQ(conn_.Cipher().sendChain(), 0x40);

  ASSERT_EQ(conn_.Send(out, 0), 1);
  EXPECT_EQ(conn_.Cipher().sendPosition(), 4);

  PacketBuffer packet(20);
  packet.AddByte(0x01);
  packet.AddByte(0x41);
  ASSERT_EQ(conn_.SendPacket(packet), 1);
  EXPECT_EQ(pair_.Read(2), Bytes({0x01 ^ 0x40, 0x41 ^ 0x01}));
  EXPECT_EQ(packet.Bytes(), (std::vector<uint8_t>{0x01, 0x41}));  // the packet is left as it was

  pair_.Write(Bytes({0x10, 0x30, 0x10}));
  uint8_t in[3];
  ASSERT_EQ(conn_.Receive(in, 3), 1);
  EXPECT_EQ(std::vector<uint8_t>(in, in + 3), (std::vector<uint8_t>{0x10, 0x20, 0x30}));
  EXPECT_EQ(conn_.Cipher().receiveChain(), 0x30);

  // A failed receive leaves the chain as it was.
  pair_.Write(Bytes({0x99}));
  EXPECT_EQ(conn_.Receive(in, 2), 0);
  EXPECT_EQ(conn_.Cipher().receiveChain(), 0x30);
  EXPECT_EQ(conn_.Cipher().receivePosition(), 3u);
}

TEST_F(TransportTest, ReadLine) {
  struct Case {
    const char* name;
    std::string input;
    bool closeAfter;
    int maximum;
    int result;
    std::string text;
  };
  const Case cases[] = {
      {"crlf", "HTTP/1.0 200 OK\r\nrest", false, 250, 1, "HTTP/1.0 200 OK"},
      {"lf only", "abc\n", false, 250, 1, "abc"},
      {"empty line", "\r\n", false, 250, 1, ""},
      {"carriage returns dropped anywhere", "a\rb\r\r\n", false, 250, 1, "ab"},
      {"closed before line feed", "partial", true, 250, 0, "partial"},
      {"closed at once", "", true, 250, 0, ""},
      {"maximum stored without line feed", "abcdef\n", false, 4, 0, "abcd"},
      {"one under maximum", "abc\n", false, 4, 1, "abc"},
      {"251 characters", std::string(251, 'x'), false, 250, 0, std::string(250, 'x')},
  };
  for (const Case& c : cases) {
    SocketPair pair;
    ServerConnection conn;
    conn.SetTimings(timings_);
    ASSERT_EQ(conn.AdoptSocket(pair.near), 1);
    pair.Write(c.input);
    if (c.closeAfter) pair.CloseFar();
    const uint32_t received = BytesReceived;
    std::vector<char> buffer(size_t(c.maximum) + 1, '#');
    EXPECT_EQ(conn.ReadLine(buffer.data(), c.maximum), c.result) << c.name;
    EXPECT_EQ(std::string(buffer.data()), c.text) << c.name;
    EXPECT_EQ(BytesReceived - received, 0u) << c.name;  // lines are not counted
  }
}

TEST_F(TransportTest, ReadLineDoesNotWaitForAStalledPeer) {
  pair_.Write("no end");
  char line[32];
  EXPECT_EQ(conn_.ReadLine(line, 31), 0);
  EXPECT_STREQ(line, "no end");
  EXPECT_TRUE(waited_.empty());
}

TEST_F(TransportTest, IsReadable) {
  int ready = -1;
  ASSERT_EQ(conn_.IsReadable(ready), 1);
  EXPECT_EQ(ready, 0);
  pair_.Write("d");
  ASSERT_EQ(conn_.IsReadable(ready), 1);
  EXPECT_EQ(ready, 1);
  char b;
  ASSERT_EQ(conn_.ReceiveRaw(&b, 1), 1);
  ASSERT_EQ(conn_.IsReadable(ready), 1);
  EXPECT_EQ(ready, 0);
  pair_.CloseFar();
  ASSERT_EQ(conn_.IsReadable(ready), 1);
  EXPECT_EQ(ready, 1);  // the peer's close is waiting
}

TEST_F(TransportTest, CloseOnlyOnce) {
  EXPECT_EQ(conn_.Close(), 1);
  EXPECT_EQ(conn_.Socket(), -1);
  EXPECT_EQ(conn_.Close(), 0);
  EXPECT_EQ(pair_.Read(1), "");  // the peer sees the end of the stream
}

TEST_F(TransportTest, AdoptClosesThePreviousSocket) {
  SocketPair other;
  ASSERT_EQ(conn_.AdoptSocket(other.near), 1);
  EXPECT_EQ(conn_.Socket(), other.near);
  EXPECT_EQ(pair_.Read(1), "");
}

// Runs `call` on another thread, aborts it from this one, and reports whether it came back.
// A call that does not come back is released by `release` so that the test fails instead of
// hanging.
template <typename Call>
int AbortWhileBlocked(ServerConnection& conn, Call call, const std::function<void()>& release) {
  auto result = std::async(std::launch::async, call);
  // Give the call time to block; an Abort that lands earlier must fail it just the same.
  std::this_thread::sleep_for(50ms);
  conn.Abort();
  if (result.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "Abort did not wake the blocked call";
    release();
  }
  return result.get();
}

TEST(Abort, WakesABlockedReceive) {
  SocketPair pair;
  ServerConnection conn;
  TransportTimings t;
  t.socketTimeout = 60s;  // without Abort the receive would sit here
  conn.SetTimings(t);
  ASSERT_EQ(conn.AdoptSocket(pair.near), 1);
  char b[4];
  const int r = AbortWhileBlocked(
      conn, [&] { return conn.ReceiveRaw(b, 4); }, [&] { pair.CloseFar(); });
  EXPECT_EQ(r, 0);
  // The descriptor stays with its owner until it closes it; every later call fails.
  EXPECT_TRUE(conn.IsOpen());
  EXPECT_EQ(conn.SendRaw("x", 1), 0);
  EXPECT_EQ(conn.Close(), 1);
}

TEST(Abort, WakesABlockedReadLine) {
  SocketPair pair;
  ServerConnection conn;
  TransportTimings t;
  t.socketTimeout = 60s;
  conn.SetTimings(t);
  ASSERT_EQ(conn.AdoptSocket(pair.near), 1);
  pair.Write("HTTP/1.0 ");
  char line[64];
  const int r = AbortWhileBlocked(
      conn, [&] { return conn.ReadLine(line, 63); }, [&] { pair.CloseFar(); });
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(line, "HTTP/1.0 ");
}

TEST(Abort, LaterAdoptStartsAfresh) {
  ServerConnection conn;
  conn.Abort();  // nothing open: nothing to wake
  SocketPair pair;
  ASSERT_EQ(conn.AdoptSocket(pair.near), 1);
  ASSERT_EQ(conn.SendRaw("ok", 2), 1);
  EXPECT_EQ(pair.Read(2), "ok");
}

// Why a receive failed: the peer's orderly end, a reset (it closed with our bytes unread), a
// silence past the ten waits, or an Abort of ours.
TEST(ServerConnectionEnd, AFailedReceiveTellsAHangUpFromABreak) {
  struct Case {
    const char* what;
    std::function<void(SocketPair&, ServerConnection&)> act;
    StreamEnd end;
  } cases[] = {
      {"closed in order", [](SocketPair& p, ServerConnection&) { p.CloseFar(); }, StreamEnd::Closed},
      {"closed with our bytes unread",
       [](SocketPair& p, ServerConnection& c) {
         ASSERT_TRUE(c.SendRaw("xyz", 3));
         p.CloseFar();
       },
       StreamEnd::Reset},
      {"silent", [](SocketPair&, ServerConnection&) {}, StreamEnd::TimedOut},
      {"aborted", [](SocketPair&, ServerConnection& c) { c.Abort(); }, StreamEnd::Aborted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SocketPair pair;
    ServerConnection conn;
    TransportTimings timings;
    timings.socketTimeout = 5ms;
    timings.sleep = [](std::chrono::milliseconds) {};
    conn.SetTimings(timings);
    ASSERT_TRUE(conn.AdoptSocket(pair.near));
    EXPECT_EQ(conn.LastEnd(), StreamEnd::None);
    c.act(pair, conn);
    char b[4];
    EXPECT_FALSE(conn.ReceiveRaw(b, sizeof b));
    EXPECT_EQ(conn.LastEnd(), c.end);
  }
}

}  // namespace
}  // namespace fw::link
