// The server under clients that misbehave on purpose, on loopback, while a well-behaved live
// session is watched: it must keep getting its ticks, and the hostile client must get nowhere.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <poll.h>
#include <pthread.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "Accounts.h"
#include "LogText.h"
#include "Orders.h"
#include "support/ServerProcess.h"
#include "link/LoginPacket.h"
#include "link/SessionCipher.h"
#include "support/TestServer.h"
#include "WatchedSession.h"
#include "core/Md5.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/PacketBuffer.h"
#include "link/PushReaders.h"
#include "link/Registration.h"
#include "link/Requests.h"
#include "link/ServerConnection.h"
#include "link/TradeRequests.h"

namespace fw::server {

using fw::test::ServerProcess;
namespace {

using namespace std::chrono_literals;

constexpr int32_t kAccount = 6001;
constexpr const char* kPassword = "watched";

class HostileClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = AccountDb::Open(data_.path(), nullptr);
    ASSERT_TRUE(db);
    for (int32_t n : {kAccount, kAccount + 1}) {
      Account a;
      a.number = n;
      a.key = core::Md5::Of(kPassword);
      ASSERT_EQ(OpenAccount(*db, a, 10000, std::time(nullptr)), n);
    }
  }
  void Start(const std::function<void(ServerOptions&)>& adjust = [](ServerOptions&) {}) {
    server_ = std::make_unique<TestServer>(data_.path(), [&](ServerOptions& o) {
      o.tickRate = 400;
      o.tickIntervalMs = 50;
      o.log = true;
      o.logSink = [this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        log_.push_back(line);
      };
      adjust(o);
    });
    ASSERT_TRUE(server_->started()) << server_->error();
    watched_ = std::make_unique<WatchedSession>(port(), kAccount, kPassword);
    ASSERT_TRUE(watched_->ready());
  }
  void TearDown() override {
    watched_.reset();
    server_.reset();
  }
  int port() { return server_->port(); }
  // A logged-in short connection of the second account.
  std::unique_ptr<link::ServerConnection> Login(int32_t account = kAccount + 1) {
    auto c = std::make_unique<link::ServerConnection>();
    if (!c->Connect("127.0.0.1", port()) || c->Login(account, kPassword) != link::Result::Ok) return nullptr;
    return c;
  }
  // The open trades of `account`, as the push after its live session's account request shows them.
  std::vector<core::TradeRecord> OpenTrades(int32_t account) {
    auto c = Login(account);
    if (!c) return {};
    link::ConnectionChannel ch(*c);
    core::AccountEntry entry;
    core::AccountRecord record;
    if (!link::RequestSymbols(ch, {}) || link::RequestAccount(ch, entry, record) != link::Result::Ok) return {};
    for (int i = 0; i < 100; ++i) {
      uint8_t m = 0;
      if (!ch.Receive(&m, 1) || m != link::msg::kPushAccount) return {};
      std::vector<core::TradeRecord> trades;
      link::AccountPushTarget target{[&] { return record; }, [&](const core::AccountRecord& r) { record = r; },
                                     [&](std::vector<core::TradeRecord> t) { trades = std::move(t); }};
      if (link::ReadAccountPush(ch, target) == 1) return trades;
    }
    return {};
  }
  // Waits (at most 60 s: sanitizers slow the server down) for `count` log lines containing `text`.
  bool WaitForLog(const std::string& text, size_t count = 1, std::chrono::seconds limit = 60s) {
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
      size_t seen = 0;
      for (const auto& line : Log()) seen += line.find(text) != std::string::npos;
      if (seen >= count) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  // A clock for the server that moves only when the test says (tests that set o.clock to Clock()).
  std::function<int64_t()> Clock() {
    return [this] { return clock_.load(); };
  }
  // Moves the clock on in steps of one tick interval until `done` holds; the clock time it took.
  int64_t AdvanceUntil(const std::function<bool()>& done) {
    int64_t start = clock_;
    for (int step = 0; step < 400 && !done(); ++step) {
      clock_ += 50;
      std::this_thread::sleep_for(5ms);
    }
    return clock_ - start;
  }

  test::TempDir data_;
  std::atomic<int64_t> clock_{int64_t(std::time(nullptr)) * 1000};
  std::unique_ptr<TestServer> server_;
  std::unique_ptr<WatchedSession> watched_;
  std::mutex logMutex_;
  std::vector<std::string> log_;  // guarded by logMutex_
};

// A connected socket that has sent its login and `requests` at once, without waiting for answers.
// A receive buffer given keeps the kernel from holding megabytes for a client that never reads.
int PipelinedClient(int port, int32_t account, const std::vector<uint8_t>& requests, int receiveBuffer = 0) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  auto key = link::SessionCipher::KeyOf(kPassword);
  auto login = link::BuildLoginPacket(account, key, std::time(nullptr));
  link::SessionCipher cipher;
  cipher.SetKey(key);
  cipher.Reset();
  std::vector<uint8_t> bytes(login.begin(), login.end());
  std::vector<uint8_t> session = requests;
  cipher.SendStep(session.data(), session.size());
  bytes.insert(bytes.end(), session.begin(), session.end());
  if (send(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) return -1;
  return fd;
}

std::vector<uint8_t> PriceRequests(const char* symbol, int count) {
  link::PacketBuffer p;
  for (int k = 0; k < count; ++k) {
    p.AddByte(link::msg::kRequestPrices);
    p.AddText(symbol, 8);
    p.AddInt32(100);
  }
  return p.Bytes();
}

std::vector<uint8_t> HistoryRequests(int count) {
  link::PacketBuffer p;
  for (int k = 0; k < count; ++k) {
    p.AddByte(link::msg::kHistory);
    p.AddText("EURUSD", 8);
    p.AddInt32(1);  // minute bars: the largest answers
    p.AddInt32(0);
  }
  return p.Bytes();
}

// A connection that never sends a byte.
int Silent(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The first byte the server sends on `fd` within 20 s; -1 when it closed the connection, -2 when
// nothing came.
int FirstByte(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 20000) <= 0) return -2;
  uint8_t byte = 0;
  ssize_t n = recv(fd, &byte, 1, 0);
  if (n == 1) return byte;
  return n == 0 || errno == ECONNRESET ? -1 : -2;  // a close with our bytes unread is a reset
}

struct Fds {
  std::vector<int> fds;
  ~Fds() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
};

TEST(EscapeForLogTest, ControlBytesBackslashesAndHighBytesBecomeHex) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"EURUSD", "EURUSD"},
      {"a\nb", "a\\x0Ab"},
      {"\x1b[2J", "\\x1B[2J"},
      {"back\\slash", "back\\x5Cslash"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x7f\xff", "\\x7F\\xFF"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeForLog(c.in), c.out) << c.out;
}

TEST_F(HostileClientTest, ClientBytesReachTheLogEscaped) {
  Start();
  auto c = Login();
  ASSERT_TRUE(c);
  link::ConnectionChannel ch(*c);
  link::Requote q;
  // A symbol that would end the log line and clear the operator's screen.
  EXPECT_EQ(link::RequestPrices(ch, "A\n\x1b[2J", 100, q), link::Result::InvalidParameters);
  bool seen = false;
  for (const auto& line : Log()) {
    for (char letter : line) EXPECT_TRUE(letter >= 0x20 && letter < 0x7F) << line;
    seen |= line.find("A\\x0A\\x1B[2J") != std::string::npos;
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(watched_->SeesMoreTicks());
}

TEST_F(HostileClientTest, ACloseAtAPriceThatIsNotFiniteIsRefused) {
  Start();
  auto c = Login();
  ASSERT_TRUE(c);
  link::ConnectionChannel ch(*c);
  link::OrderRequest o;
  o.SetSymbol("AUDJPY");  // market execution: any finite price would do
  o.SetVolume(100);
  link::Requote q;
  ASSERT_EQ(link::OpenOrder(ch, &o, &q), link::Result::Ok);
  auto trades = OpenTrades(kAccount + 1);
  ASSERT_EQ(trades.size(), 1u);
  int32_t ticket = trades[0].Ticket();
  for (double price : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    auto again = Login();
    ASSERT_TRUE(again);
    link::ConnectionChannel ch2(*again);
    EXPECT_EQ(link::CloseOrder(ch2, ticket, price, 100, &q), link::Result::InvalidParameters) << price;
  }
  ASSERT_EQ(OpenTrades(kAccount + 1).size(), 1u);
  auto last = Login();
  ASSERT_TRUE(last);
  link::ConnectionChannel ch3(*last);
  EXPECT_EQ(link::CloseOrder(ch3, ticket, 0, 100, &q), link::Result::Ok);  // the same ticket at a finite price closes
  EXPECT_TRUE(watched_->SeesMoreTicks());
}

TEST_F(HostileClientTest, ClientsThatNeverReadAreDroppedOverTheirQueues) {
  Start([](ServerOptions& o) { o.maxQueuedBytes = 64 << 10; });  // fewer answers to build before the drop
  Fds flooders;
  for (int i = 0; i < 8; ++i) {
    flooders.fds.push_back(PipelinedClient(port(), kAccount + 1, HistoryRequests(120), 4096));  // megabytes
    ASSERT_GE(flooders.fds.back(), 0);
  }
  EXPECT_TRUE(watched_->SeesMoreTicks());
  // Megabytes of history answers per flooder fill the kernel's buffers first: slow under a
  // thread sanitizer on a busy machine, so the wait is generous.
  EXPECT_TRUE(WaitForLog("(too slow)", 8, 300s));
  for (int fd : flooders.fds) {
    // What it had queued is gone with it: reading now ends at the server's close (bounded, so
    // that a server that kept the connection fails the test instead of hanging it).
    const timeval limit{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    uint8_t buffer[65536];
    long total = 0;
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) total += n;
    // A close with requests still unread reaches the client as a reset.
    EXPECT_TRUE(n == 0 || errno == ECONNRESET) << "no close from the server: " << std::strerror(errno);
    EXPECT_LT(total, 120L * 100000);
  }
  EXPECT_TRUE(watched_->SeesMoreTicks());
}

// A client that pipelines is served however much it sends in all: only what waits unprocessed
// counts against it. Sends end inside requests, so a partial one is always waiting.
TEST_F(HostileClientTest, APipeliningClientIsNeverCutOff) {
  Start();
  auto c = Login();
  ASSERT_TRUE(c);
  link::ConnectionChannel ch(*c);
  ASSERT_TRUE(link::RequestSymbols(ch, {}));  // from now on 02 is a subscription
  link::PacketBuffer stream;
  for (int k = 0; k < 150; ++k) {  // 1.2 MB of the largest requests there are
    stream.AddByte(link::msg::kSymbols);
    stream.AddInt16(4096);
    for (int16_t i = 0; i < 4096; ++i) stream.AddInt16(int16_t(1 + i % 24));
  }
  stream.AddByte(link::msg::kNewsBody);  // an id that does not exist: answered with 1
  stream.AddInt32(123456);
  const auto& bytes = stream.Bytes();
  for (size_t at = 0; at < bytes.size(); at += 10000)
    ASSERT_EQ(ch.Send(bytes.data() + at, long(std::min<size_t>(10000, bytes.size() - at))), 1) << at;
  EXPECT_EQ(ch.ReceiveResult(), link::Result::OkNothing);
  EXPECT_TRUE(watched_->SeesMoreTicks());
}

// Both connections' bytes wait in the kernel before the loop runs: the one that sent 200 requests
// first still lets the other's single request through after a few of its own.
TEST_F(HostileClientTest, AFloodingConnectionYieldsAfterAFewRequests) {
  std::mutex mutex;
  std::vector<std::string> log;
  ServerOptions o;
  o.port = 0;
  o.data = data_.path();
  o.historyDays = 2;
  o.alwaysOpen = true;
  o.logSink = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    if (line.rfind("prices ", 0) == 0) log.push_back(line);
  };
  Server server(o);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  int flooder = PipelinedClient(server.Port(), kAccount + 1, PriceRequests("EURUSD", 200));
  int polite = PipelinedClient(server.Port(), kAccount, PriceRequests("GBPUSD", 1));
  ASSERT_GE(flooder, 0);
  ASSERT_GE(polite, 0);
  std::thread loop([&] { server.Run(); });
  for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
    std::lock_guard lock(mutex);
    if (log.size() == 201) break;
  }
  server.Stop();
  loop.join();
  close(flooder);
  close(polite);
  ASSERT_EQ(log.size(), 201u);
  size_t before = 0;
  while (before < log.size() && log[before].find("GBPUSD") == std::string::npos) ++before;
  EXPECT_LE(before, size_t(2 * o.requestsPerTurn)) << "flooder requests handled before the other's one";
}

// Every slot held by connections that never log in, all from 127.0.0.1 as on a test machine: a
// new login and a trade still go through at once, in place of the oldest silent connection.
TEST_F(HostileClientTest, SilentConnectionsLeaveRoomForANewLoginAndTrade) {
  Start([](ServerOptions& o) { o.maxPendingPerAddress = 0; });
  Fds silent;
  for (int i = 0; i < 4100; ++i) {
    silent.fds.push_back(Silent(port()));
    ASSERT_GE(silent.fds.back(), 0) << i;
  }
  auto c = Login();
  ASSERT_TRUE(c);
  link::ConnectionChannel ch(*c);
  auto order = MakeOrder("AUDJPY", 0, 100, 0);
  link::Requote q;
  EXPECT_EQ(link::OpenOrder(ch, &order, &q), link::Result::Ok);
  EXPECT_EQ(FirstByte(silent.fds[0]), -1);  // the oldest made room
  EXPECT_TRUE(watched_->SeesMoreTicks());
}

// One address holds at most a few connections that have not logged in, each for a few seconds.
TEST_F(HostileClientTest, ConnectionsNotLoggedInAreCappedPerAddressAndTimed) {
  Start([](ServerOptions& o) {
    o.maxPendingPerAddress = 8;
    o.loginSeconds = 1;
  });
  Fds silent;
  for (int i = 0; i < 12; ++i) silent.fds.push_back(Silent(port()));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(FirstByte(silent.fds[size_t(i)]), -1) << i;
  EXPECT_TRUE(Login());
  for (int i = 5; i < 12; ++i) EXPECT_EQ(FirstByte(silent.fds[size_t(i)]), -1) << i;  // the login deadline
  EXPECT_TRUE(WaitForLog("(no login)", 7));
  EXPECT_TRUE(watched_->SeesMoreTicks());
}

// The program out of descriptors: connections it cannot take are closed at once, not left to
// wake the loop, and it serves again when descriptors come free.
TEST_F(HostileClientTest, OutOfDescriptorsConnectionsAreClosedNotSpunOn) {
  ServerProcess server(
      {{"--listen", "127.0.0.1:0", "--data", data_.path().string(), "--history-days", "1", "--always-open"}, "", 64});
  int port = server.Port();
  ASSERT_GT(port, 0) << server.output();
  Fds held;
  int answer = 0;
  for (int i = 0; i < 100 && answer == 0; ++i) {
    held.fds.push_back(PipelinedClient(port, kAccount, {}));
    answer = FirstByte(held.fds.back());
  }
  ASSERT_EQ(answer, -1) << "a login past the descriptor limit is closed";
  ASSERT_GT(held.fds.size(), 10u);
  for (int i = 0; i < 3; ++i) {
    Fds more;
    more.fds.push_back(Silent(port));
    EXPECT_EQ(FirstByte(more.fds[0]), -1);
  }
  EXPECT_TRUE(server.WaitForOutput("out of descriptors"));
  for (size_t i = 0; i < 5; ++i) {
    close(held.fds[i]);
    held.fds[i] = -1;
  }
  int again = -1;
  for (int attempt = 0; attempt < 20 && again != 0; ++attempt) {
    Fds next;
    next.fds.push_back(PipelinedClient(port, kAccount, {}));
    again = FirstByte(next.fds[0]);
  }
  EXPECT_EQ(again, 0);
}

// Whether `fd` has a byte to read within `waitMs` of real time (without taking it).
bool HasAnswer(int fd, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, waitMs) > 0;
}

// Guessing a password: every wrong answer makes the next login for the account and from the
// address come later on the server's clock, doubling up to 4 s.
TEST_F(HostileClientTest, FailedLoginsDelayTheNextPerAccountAndPerAddress) {
  Start([this](ServerOptions& o) { o.clock = Clock(); });
  auto guess = [&](int32_t account, const char* password) {
    Fds c;
    c.fds.push_back(PipelinedClient(port(), account, {}));
    auto key = link::SessionCipher::KeyOf(password);
    auto packet = link::BuildLoginPacket(account, key, std::time(nullptr));
    // PipelinedClient logged in with the watched password; a wrong one needs its own packet.
    if (std::string(password) != kPassword) {
      close(c.fds[0]);
      c.fds[0] = Silent(port());
      EXPECT_EQ(send(c.fds[0], packet.data(), packet.size(), 0), ssize_t(packet.size()));
    }
    // The server reads its clock, counts the failure in its database, then answers: each step of
    // the clock waits a little for an answer, so that the clock seldom moves on between the
    // server's reading and the test's seeing the answer.
    int64_t waited = AdvanceUntil([&] { return HasAnswer(c.fds[0], 15); });
    return std::make_pair(FirstByte(c.fds[0]), waited);
  };
  const int64_t waits[] = {0, 250, 500, 1000, 2000, 4000};
  for (int64_t wait : waits) {
    auto [answer, waited] = guess(kAccount + 1, "guess");
    EXPECT_EQ(answer, 6);
    EXPECT_GE(waited, wait);
  }
  // From this address, an account that never failed waits as long; the guessed account's right
  // password is accepted once its own wait is over.
  auto [other, otherWaited] = guess(kAccount, kPassword);
  EXPECT_EQ(other, 0);
  EXPECT_GE(otherWaited, 4000);
  EXPECT_EQ(guess(kAccount + 1, kPassword).first, 0);
  EXPECT_GT(AdvanceUntil([&, before = watched_->ticks()] { return watched_->ticks() >= before + 2; }), 0);
}

// Registering demo accounts from one address: five at once, then one a minute.
TEST_F(HostileClientTest, RegistrationsAreLimitedPerAddress) {
  Start([this](ServerOptions& o) { o.clock = Clock(); });
  auto registerOne = [&] {
    link::RegistrationDetails details;
    details.name = "Rate Limited";
    details.email = "r@example.test";
    auto record = link::BuildRegistrationRecord(details);
    link::ServerConnection raw;
    if (!raw.Connect("127.0.0.1", port())) return -1;
    link::ConnectionChannel ch(raw);
    return link::Code(link::RegisterDemo(ch, record));
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(registerOne(), 0) << i;
  EXPECT_EQ(registerOne(), 4);
  clock_ += 60000;
  EXPECT_EQ(registerOne(), 0);
  EXPECT_EQ(registerOne(), 4);
  EXPECT_TRUE(WaitForLog("register \"Rate Limited\"", 8));
}

// Signals interrupting the loop's wait (EINTR) are not failures: it goes on serving.
TEST_F(HostileClientTest, SignalsInterruptingTheLoopAreRetried) {
  Start();
  struct sigaction action {
  }, old{};
  action.sa_handler = [](int) {};  // no SA_RESTART: epoll_wait returns EINTR
  ASSERT_EQ(sigaction(SIGUSR2, &action, &old), 0);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(pthread_kill(server_->loopThread(), SIGUSR2), 0);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(watched_->SeesMoreTicks());
  EXPECT_TRUE(Login());
  sigaction(SIGUSR2, &old, nullptr);
}

}  // namespace
}  // namespace fw::server
