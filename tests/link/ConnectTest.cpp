// Connect directly and through scripted SOCKS5 and HTTP CONNECT proxies on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/ScriptedPeer.h"
#include "support/GatedResolver.h"
#include "support/Ports.h"
#include "core/Journal.h"
#include "link/ServerConnection.h"

namespace fw::link {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::CloseNow;
using test::JournalRecorder;
using test::ReadBytes;
using test::ScriptedPeer;
using test::StallUntilClosed;
using test::Step;
using test::WriteBytes;
using Lines = std::vector<std::pair<int, std::string>>;

// The target the proxy is asked for: 127.0.0.1 port 1950 (07 9E).
const std::string kTarget = "127.0.0.1";
// Nothing has to listen on this port: the scripted proxy reads the request and answers it without
// connecting anywhere.
constexpr int kTargetPort = 1950;
// Version 5 and two offered methods, 00 for no login and 02 for user and password. Both are
// offered even when no login is set, as the rows without one expect.
const std::string kGreeting = Bytes({0x05, 0x02, 0x00, 0x02});
// Version 5, command 1 (connect), a reserved zero, address type 3 (a name), the length 9 and the
// name, then the port with its high byte first. A numeric address is sent as a name too.
const std::string kRequest = Bytes({0x05, 0x01, 0x00, 0x03, 0x09}) + kTarget + Bytes({0x07, 0x9E});
const std::string kBound = Bytes({0x7F, 0x00, 0x00, 0x01, 0x12, 0x34});
// The request has no headers, and the 407 row expects these same bytes although it sets a login.
const std::string kHttpRequest = "CONNECT 127.0.0.1:1950 HTTP/1.0\r\n\r\n";

// The sleep does nothing, so pauses that go through it cost no time. The limits are wide enough
// for loopback; tests that wait for a timeout shorten socketTimeout themselves.
TransportTimings FastTimings() {
  TransportTimings t;
  t.socketTimeout = 3000ms;
  t.connectLimit = 5000ms;
  t.sleep = [](std::chrono::milliseconds) {};
  return t;
}

// Type 0 is SOCKS5 and 1 is HTTP CONNECT. The proxy host is on loopback, where the scripted peers
// listen.
core::ProxySettings Proxy(int type, int port, std::string login = "", std::string password = "") {
  core::ProxySettings p;
  p.enabled = 1;
  p.type = type;
  p.host = "127.0.0.1";
  p.port = port;
  p.login = std::move(login);
  p.password = std::move(password);
  return p;
}

// The journal is declared before the connection, so it is built first and destroyed last and is
// there for the connection's whole life.
class ConnectTest : public ::testing::Test {
 protected:
  void SetUp() override { conn_.SetTimings(FastTimings()); }
  JournalRecorder journal_;
  ServerConnection conn_;
};

// The peer writes its answer after it has read three bytes, so the send has to come before the
// receive.
TEST_F(ConnectTest, DirectConnectJournalsTheSocket) {
  ScriptedPeer server({ReadBytes(3), WriteBytes("hey")});
  ASSERT_EQ(conn_.Connect("127.0.0.1", server.port()), 1);
  EXPECT_TRUE(conn_.IsOpen());
  EXPECT_STREQ(conn_.Host(), "127.0.0.1");
  EXPECT_EQ(conn_.Port(), server.port());
  EXPECT_FALSE(conn_.LoggedIn());
  EXPECT_EQ(journal_.Lines(), (Lines{{core::Info, "Connect (socket " + std::to_string(conn_.Socket()) + ")"}}));
  ASSERT_EQ(conn_.SendRaw("abc", 3), 1);
  char in[3];
  ASSERT_EQ(conn_.ReceiveRaw(in, 3), 1);
  EXPECT_EQ(std::string(in, 3), "hey");
  EXPECT_EQ(server.Finish(), "abc");
}

// Host() keeps the name as it was given, not the address it was resolved to.
TEST_F(ConnectTest, NameGoesThroughTheResolver) {
  ScriptedPeer server({ReadBytes(1)});
  ASSERT_EQ(conn_.Connect("localhost", server.port()), 1);
  EXPECT_STREQ(conn_.Host(), "localhost");
  ASSERT_EQ(conn_.SendRaw("!", 1), 1);
  EXPECT_EQ(server.Finish(), "!");
}

// A name lookup cannot be interrupted, so Connect stops waiting for it: an Abort ends a lookup
// that never answers (or answers only later) at once, and the connection connects again after.
TEST_F(ConnectTest, AbortEndsAConnectStuckInTheNameLookup) {
  // One peer serves all the attempts. Its script waits for a single byte, which the last connect
  // sends; the two aborted ones end before they reach it.
  ScriptedPeer server({ReadBytes(1)});
  for (const bool answersLater : {false, true}) {
    SCOPED_TRACE(answersLater ? "answers after the abort" : "never answers");
    fw::test::GatedResolver resolver(htonl(INADDR_LOOPBACK));
    // Connect blocks inside the lookup, so it runs on its own thread while this one aborts it.
    auto connecting = std::async(std::launch::async, [&] { return conn_.Connect("stuck.invalid", server.port()); });
    // Waits until the lookup has begun; an Abort sent earlier would test a connect that had not
    // got stuck yet.
    ASSERT_TRUE(resolver.WaitForCalls(1));
    conn_.Abort();
    // The 60 seconds are an upper bound for a slow machine, not an expected duration.
    ASSERT_EQ(connecting.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(connecting.get(), 0);
    EXPECT_FALSE(conn_.IsOpen());
    EXPECT_STREQ(conn_.Host(), "stuck.invalid");
    // The answer comes after Connect has returned, when nobody waits for it any more; the connects
    // that follow must not be disturbed by it.
    if (answersLater) resolver.Release();
  }
  // Released before the connect, so the lookup is answered without a wait. The count of one at the
  // end shows that a connect asks once.
  fw::test::GatedResolver answering(htonl(INADDR_LOOPBACK));
  answering.Release();
  ASSERT_EQ(conn_.Connect("made-up.invalid", server.port()), 1);
  ASSERT_EQ(conn_.SendRaw("!", 1), 1);
  EXPECT_EQ(server.Finish(), "!");
  EXPECT_EQ(answering.Calls(), 1);
}

// The first connect writes the one journal line; the three failures after it must leave the count
// at 1.
TEST_F(ConnectTest, RefusedConnectLeavesItClosedWithoutAJournalLine) {
  ScriptedPeer first({ReadBytes(1)});
  ASSERT_EQ(conn_.Connect("127.0.0.1", first.port()), 1);
  conn_.SendRaw("1", 1);
  const int port = fw::test::ClosedPort();
  EXPECT_EQ(conn_.Connect("127.0.0.1", port), 0);  // the old socket goes first
  EXPECT_FALSE(conn_.IsOpen());
  // The port is that of the failed attempt, not of the connection before it.
  EXPECT_EQ(conn_.Port(), port);
  EXPECT_EQ(journal_.Lines().size(), 1u);
  // An empty and a null host are turned down with the same 0 as a refused connect.
  EXPECT_EQ(conn_.Connect("", port), 0);
  EXPECT_EQ(conn_.Connect(nullptr, port), 0);
  EXPECT_EQ(journal_.Lines().size(), 1u);
}

// The peer answers after 27 bytes of login request with two zero bytes, which Login reports as Ok.
// The second peer has an empty script, because the connect alone has to drop the login state.
TEST_F(ConnectTest, ConnectClearsTheLogin) {
  ScriptedPeer first({ReadBytes(27), WriteBytes(Bytes({0x00, 0x00}))});
  ASSERT_EQ(conn_.Connect("127.0.0.1", first.port()), 1);
  ASSERT_EQ(conn_.Login(77, "pw"), Result::Ok);
  ASSERT_TRUE(conn_.LoggedIn());
  ScriptedPeer second({});
  ASSERT_EQ(conn_.Connect("127.0.0.1", second.port()), 1);
  EXPECT_FALSE(conn_.LoggedIn());
}

// Proxy settings that do not name a usable proxy mean a direct connection.
TEST_F(ConnectTest, UnusableProxySettingsGoDirect) {
  // Each row spoils one field of an otherwise usable SOCKS5 setting. Enabled has to be exactly 1:
  // a 2 counts as off.
  struct Case {
    const char* name;
    int enabled;
    std::string host;
    int port;
  } cases[] = {{"enabled 2", 2, "127.0.0.1", 1},
               {"enabled 0", 0, "127.0.0.1", 1},
               {"empty host", 1, "", 1},
               {"port 0", 1, "127.0.0.1", 0},
               {"negative port", 1, "127.0.0.1", -1}};
  for (const Case& c : cases) {
    ScriptedPeer server({ReadBytes(2)});
    core::ProxySettings p = Proxy(0, c.port);
    p.enabled = c.enabled;
    p.host = c.host;
    conn_.SetProxy(p);
    ASSERT_EQ(conn_.Connect("127.0.0.1", server.port()), 1) << c.name;
    ASSERT_EQ(conn_.SendRaw("ok", 2), 1);
    EXPECT_EQ(server.Finish(), "ok") << c.name;  // no greeting: the server was reached directly
    conn_.Close();
  }
}

// One handshake: the login to set, what the proxy does step by step, and what must be seen from
// outside, namely the result, the bytes sent, the journal and the data that follows.
struct ProxyCase {
  const char* name;
  int type;  // 0 SOCKS5, 1 HTTP
  std::string login, password;
  std::vector<Step> script;
  int result;
  std::string expectRead;    // every byte the proxy should have read
  // Used as a printf format with the proxy's port as its argument, so %d stands for the port and a
  // literal percent sign would have to be doubled.
  std::string journal;       // the one Error line, or empty for none
  std::string afterConnect;  // bytes of the trading server that follow the handshake
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << (c.type == 0 ? "SOCKS5 " : "HTTP ") << c.name; }

// Takes the first list by value and appends to that copy, so shared pieces such as the request
// step stay unchanged. Nested calls run from the innermost outward.
std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<ProxyCase> Socks5Cases() {
  // Reads the four bytes of the greeting and answers with version 5 and the chosen method.
  const auto greet = [](int method) { return std::vector<Step>{ReadBytes(4), WriteBytes(Bytes({0x05, method}))}; };
  const std::vector<Step> request = {ReadBytes(kRequest.size())};
  // Version 1, then user and password, each after its length: 1 + 1 + 4 + 1 + 6 = 13 bytes.
  // Without a login the same message shrinks to 01 00 00.
  const std::string auth = Bytes({0x01, 0x04}) + "user" + Bytes({0x06}) + "secret";
  // Where SRV follows, it goes out in the same write as the reply, so the client must take exactly
  // 4 + 6 = 10 bytes and leave the rest for ReceiveRaw. Wrong answers end in a stall: the client
  // has to give up by itself. A proxy that closes or goes silent fails the connect without a
  // journal line.
  std::vector<ProxyCase> cases = {
      {"method 00", 0, "", "", Then(Then(greet(0), request), {WriteBytes(Bytes({0x05, 0, 0, 1}) + kBound + "SRV")}), 1,
       kGreeting + kRequest, "", "SRV"},
      {"method 02 with login", 0, "user", "secret",
       Then(Then(Then(greet(2), {ReadBytes(auth.size()), WriteBytes(Bytes({0x01, 0x00}))}), request),
            {WriteBytes(Bytes({0x05, 0, 0, 1}) + kBound + "SRV")}),
       1, kGreeting + auth + kRequest, "", "SRV"},
      {"method 02 without login", 0, "", "",
       Then(Then(Then(greet(2), {ReadBytes(3), WriteBytes(Bytes({0x01, 0x00}))}), request),
            {WriteBytes(Bytes({0x05, 0, 0, 1}) + kBound)}),
       1, kGreeting + Bytes({0x01, 0x00, 0x00}) + kRequest, "", ""},
      {"init version 4",
       0,
       "",
       "",
       {ReadBytes(4), WriteBytes(Bytes({0x04, 0x00})), StallUntilClosed()},
       0,
       kGreeting,
       "Socks5: invalid version 0x4 (init)",
       ""},
      {"method FF",
       0,
       "",
       "",
       {ReadBytes(4), WriteBytes(Bytes({0x05, 0xFF})), StallUntilClosed()},
       0,
       kGreeting,
       "Socks5: invalid auth model 0xFF",
       ""},
      {"method 01",
       0,
       "",
       "",
       {ReadBytes(4), WriteBytes(Bytes({0x05, 0x01})), StallUntilClosed()},
       0,
       kGreeting,
       "Socks5: invalid auth model 0x1",
       ""},
      {"auth version 5", 0, "u", "p",
       Then(greet(2), {ReadBytes(5), WriteBytes(Bytes({0x05, 0x00})), StallUntilClosed()}), 0,
       kGreeting + Bytes({0x01, 0x01, 'u', 0x01, 'p'}), "Socks5: invalid version 0x5 (auth)", ""},
      {"auth refused", 0, "u", "p", Then(greet(2), {ReadBytes(5), WriteBytes(Bytes({0x01, 0x01})), StallUntilClosed()}),
       0, kGreeting + Bytes({0x01, 0x01, 'u', 0x01, 'p'}), "Socks5: invalid login/password", ""},
      {"reply version 4", 0, "", "",
       Then(Then(greet(0), request), {WriteBytes(Bytes({0x04, 0, 0, 1}) + kBound), StallUntilClosed()}), 0,
       kGreeting + kRequest, "Socks5: invalid version 0x4", ""},
      {"address type 04", 0, "", "",
       Then(Then(greet(0), request), {WriteBytes(Bytes({0x05, 0, 0, 4}) + std::string(18, '\0')), StallUntilClosed()}),
       0, kGreeting + kRequest, "Socks5: invalid address type 0x4", ""},
      {"address type 03", 0, "", "",
       Then(Then(greet(0), request), {WriteBytes(Bytes({0x05, 0, 0, 3, 1, 'a', 0, 0})), StallUntilClosed()}), 0,
       kGreeting + kRequest, "Socks5: invalid address type 0x3", ""},
      {"closed after greeting", 0, "", "", {ReadBytes(4), CloseNow()}, 0, kGreeting, "", ""},
      {"closed in method answer",
       0,
       "",
       "",
       {ReadBytes(4), WriteBytes(Bytes({0x05})), CloseNow()},
       0,
       kGreeting,
       "",
       ""},
      {"closed in bound address", 0, "", "",
       Then(Then(greet(0), request), {WriteBytes(Bytes({0x05, 0, 0, 1, 127, 0, 0, 1})), CloseNow()}), 0,
       kGreeting + kRequest, "", ""},
      {"stalls after greeting", 0, "", "", {ReadBytes(4), StallUntilClosed()}, 0, kGreeting, "", ""},
  };
  // The index is the reply code. Code 0 means success and has no text, so its place is null and
  // the loop below starts at 1.
  const char* replies[] = {nullptr,
                           "Socks5: general SOCKS server failure",
                           "Socks5: connection not allowed by ruleset",
                           "Socks5: network unreachable",
                           "Socks5: host unreachable",
                           "Socks5: connection refused",
                           "Socks5: TTL expired",
                           "Socks5: command not supported",
                           "Socks5: address type not supported"};
  // 9 is the first code past the table. 0x80 and 0xFF have the top bit set and would turn negative
  // if read as a signed byte; they must give the unknown error as well.
  for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x80, 0xFF}) {
    cases.push_back(
        {"reply code", 0, "", "",
         Then(Then(greet(0), request), {WriteBytes(Bytes({0x05, code, 0, 1}) + kBound), StallUntilClosed()}), 0,
         kGreeting + kRequest, code <= 8 ? replies[code] : "Socks5: unknown error", ""});
  }
  return cases;
}

std::vector<ProxyCase> HttpCases() {
  // Answers after the whole request of 35 bytes has been read, so the answer never overtakes it.
  const auto answer = [](std::string text) {
    return std::vector<Step>{ReadBytes(kHttpRequest.size()), WriteBytes(std::move(text))};
  };
  const auto closing = [&](std::string text) { return Then(answer(std::move(text)), {CloseNow()}); };
  // For answers that must be refused on sight: the proxy keeps the connection open, so the client
  // cannot rely on a close to end the handshake.
  const auto stalling = [&](std::string text) { return Then(answer(std::move(text)), {StallUntilClosed()}); };
  // The %d stays as it is here, because the port is not known until the test has started its
  // proxy.
  const std::string at = " (127.0.0.1:%d)";
  // The status must be exactly 200, so 2000 is refused, and HTTP must be in capitals. A complete
  // but unacceptable status line is journaled with its text; an overlong line, a close or a stall
  // fails silently. The 251 characters are 13 of status line start and 238 of filler.
  return {
      {"200 with one header", 1, "", "", answer("HTTP/1.0 200 Connection established\r\nProxy-agent: test\r\n\r\nSRV"),
       1, kHttpRequest, "", "SRV"},
      {"200 with bare line feeds", 1, "", "", answer("HTTP/1.1 200 OK\n\nS"), 1, kHttpRequest, "", "S"},
      {"200 and nothing else", 1, "", "", answer("HTTP/1.0 200\r\n\r\n"), 1, kHttpRequest, "", ""},
      {"407", 1, "user", "pw", stalling("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"), 0, kHttpRequest,
       "Proxy: HTTP/1.1 407 Proxy Authentication Required" + at, ""},
      {"2000", 1, "", "", stalling("HTTP/1.0 2000 OK\r\n\r\n"), 0, kHttpRequest, "Proxy: HTTP/1.0 2000 OK" + at, ""},
      {"not HTTP", 1, "", "", stalling("SOCKS/1.0 200 OK\r\n\r\n"), 0, kHttpRequest,
       "Proxy: invalid answer SOCKS/1.0 200 OK" + at, ""},
      {"lower case", 1, "", "", stalling("http/1.0 200 OK\r\n\r\n"), 0, kHttpRequest,
       "Proxy: invalid answer http/1.0 200 OK" + at, ""},
      {"no blank", 1, "", "", stalling("HTTP/1.0\r\n"), 0, kHttpRequest, "Proxy: invalid answer HTTP/1.0" + at, ""},
      {"empty status line", 1, "", "", stalling("\r\n"), 0, kHttpRequest, "Proxy: invalid answer " + at, ""},
      {"251 characters without line feed", 1, "", "", stalling("HTTP/1.0 200 " + std::string(238, 'x')), 0,
       kHttpRequest, "", ""},
      {"header too long", 1, "", "", stalling("HTTP/1.0 200 OK\r\n" + std::string(300, 'h') + "\r\n\r\n"), 0,
       kHttpRequest, "", ""},
      {"closed before the empty line", 1, "", "", closing("HTTP/1.0 200 OK\r\nVia: x\r\n"), 0, kHttpRequest, "", ""},
      {"closed at once", 1, "", "", {ReadBytes(kHttpRequest.size()), CloseNow()}, 0, kHttpRequest, "", ""},
      {"stalls", 1, "", "", {ReadBytes(kHttpRequest.size()), StallUntilClosed()}, 0, kHttpRequest, "", ""},
  };
}

class ProxyTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyTest, Handshake) {
  const ProxyCase& c = GetParam();
  JournalRecorder journal;
  ServerConnection conn;
  TransportTimings t = FastTimings();
  // The rows are picked by the word in their name. A new row that waits for the timeout needs it
  // too, or each of its waits lasts the full 3 seconds.
  if (std::string(c.name).find("stalls") != std::string::npos) {
    t.socketTimeout = 20ms;  // the stalled peer is given up after ten short waits
  }
  conn.SetTimings(t);
  // The proxy has to be running before SetProxy, which needs its port.
  ScriptedPeer proxy(c.script);
  conn.SetProxy(Proxy(c.type, proxy.port(), c.login, c.password));

  EXPECT_EQ(conn.Connect(kTarget.c_str(), kTargetPort), c.result);
  EXPECT_EQ(conn.IsOpen(), c.result == 1);
  EXPECT_STREQ(conn.Host(), kTarget.c_str());
  EXPECT_EQ(conn.Port(), kTargetPort);
  // Reads just the bytes sent behind the handshake; if the client had swallowed some of them, the
  // receive would come up short.
  if (c.result == 1 && !c.afterConnect.empty()) {
    std::string in(c.afterConnect.size(), '\0');
    ASSERT_EQ(conn.ReceiveRaw(in.data(), long(in.size())), 1);
    EXPECT_EQ(in, c.afterConnect);
  }
  // Closing first lets a peer that is still waiting for the end of the connection finish its
  // script.
  conn.Close();
  // Compares all that the proxy read, so bytes sent after a refusal would show as well.
  EXPECT_EQ(proxy.Finish(), c.expectRead);

  Lines expected;
  if (!c.journal.empty()) {
    char text[512];
    std::snprintf(text, sizeof text, c.journal.c_str(), proxy.port());
    expected.emplace_back(core::Error, text);
  }
  EXPECT_EQ(journal.Lines(), expected);  // no "Connect (socket" line through a proxy
}

// The index makes names unique, since the eleven reply code rows share one. Characters other than
// letters and digits become underscores: row 0, method 00, gives 0_method_00. The cast keeps
// isalnum away from negative values, which it does not allow.
std::string CaseName(const ::testing::TestParamInfo<ProxyCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(uint8_t(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Socks5, ProxyTest, ::testing::ValuesIn(Socks5Cases()), CaseName);
INSTANTIATE_TEST_SUITE_P(HttpConnect, ProxyTest, ::testing::ValuesIn(HttpCases()), CaseName);

// The target is stored cut to 63 characters, but the proxy is asked for the name as given.
TEST_F(ConnectTest, LongHostIsStoredCutTo63) {
  const std::string host(70, 'h');
  // The length byte is the full 70, and port 0x0102 has two different bytes, so a swapped order
  // would be noticed.
  const std::string request = Bytes({0x05, 0x01, 0x00, 0x03, 70}) + host + Bytes({0x01, 0x02});
  ScriptedPeer proxy({ReadBytes(4), WriteBytes(Bytes({0x05, 0x00})), ReadBytes(request.size()),
                      WriteBytes(Bytes({0x05, 0, 0, 1}) + kBound)});
  conn_.SetProxy(Proxy(0, proxy.port()));
  ASSERT_EQ(conn_.Connect(host.c_str(), 0x0102), 1);
  EXPECT_EQ(std::string(conn_.Host()), host.substr(0, 63));
  EXPECT_EQ(proxy.Finish(), kGreeting + request);
}

// Goes through both proxy types: a refused connection to the proxy gives 0 and writes nothing to
// the journal.
TEST_F(ConnectTest, ProxyThatIsNotThereFailsQuietly) {
  conn_.SetProxy(Proxy(0, fw::test::ClosedPort()));
  EXPECT_EQ(conn_.Connect("127.0.0.1", 1950), 0);
  conn_.SetProxy(Proxy(1, fw::test::ClosedPort()));
  EXPECT_EQ(conn_.Connect("127.0.0.1", 1950), 0);
  EXPECT_FALSE(conn_.IsOpen());
  EXPECT_TRUE(journal_.Lines().empty());
}

TEST_F(ConnectTest, AbortWakesABlockedProxyHandshake) {
  ScriptedPeer proxy({ReadBytes(4), StallUntilClosed()});
  TransportTimings t = FastTimings();
  t.socketTimeout = 60s;  // without Abort the handshake would sit here for ten minutes
  conn_.SetTimings(t);
  conn_.SetProxy(Proxy(0, proxy.port()));
  auto result = std::async(std::launch::async, [&] { return conn_.Connect("127.0.0.1", 1950); });
  // Gives the other thread time to send its greeting and block in the read of the answer.
  std::this_thread::sleep_for(50ms);
  conn_.Abort();
  // Ten seconds are far below the ten minutes of waiting, so a result in time can be put down to
  // the Abort.
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready) << "Abort did not wake the handshake";
  EXPECT_EQ(result.get(), 0);
  EXPECT_FALSE(conn_.IsOpen());
  EXPECT_TRUE(journal_.Lines().empty());

  // An Abort does not spoil the next Connect.
  ScriptedPeer server({ReadBytes(1)});
  // Default settings name no proxy, so the next connect goes straight to the server.
  conn_.SetProxy({});
  ASSERT_EQ(conn_.Connect("127.0.0.1", server.port()), 1);
  ASSERT_EQ(conn_.SendRaw("n", 1), 1);
  EXPECT_EQ(server.Finish(), "n");
}

// The two ways a receive can fall short, three bytes of the eight asked for, and what each leaves
// behind.
TEST_F(ConnectTest, ServerThatStallsOrClosesEarly) {
  TransportTimings t = FastTimings();
  t.socketTimeout = 20ms;
  conn_.SetTimings(t);
  char in[8];
  {
    ScriptedPeer server({WriteBytes("abc"), StallUntilClosed()});
    ASSERT_EQ(conn_.Connect("127.0.0.1", server.port()), 1);
    // A partial read counts as a failure, but a timeout alone does not close the connection.
    EXPECT_EQ(conn_.ReceiveRaw(in, 8), 0);
    EXPECT_TRUE(conn_.IsOpen());
    conn_.Close();
  }
  {
    ScriptedPeer server({WriteBytes("abc"), CloseNow()});
    ASSERT_EQ(conn_.Connect("127.0.0.1", server.port()), 1);
    EXPECT_EQ(conn_.ReceiveRaw(in, 8), 0);
    // The peer is gone, so the login fails with Error, and after it the connection is closed.
    EXPECT_EQ(conn_.Login(5, "pw"), Result::Error);
    EXPECT_FALSE(conn_.IsOpen());
  }
}

}  // namespace
}  // namespace fw::link
