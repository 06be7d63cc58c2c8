// Client half against server half over a socketpair: the terminal's ServerConnection logs in
// and runs each exchange through the session cipher; the server end parses with the server
// codecs and answers with their builders, on a thread of its own.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <functional>
#include <thread>
#include <utility>

#include "core/NormalizePrice.h"
#include "link/ConnectionChannel.h"
#include "link/LoginPacket.h"
#include "link/MessageBytes.h"
#include "link/PushReaders.h"
#include "link/Registration.h"
#include "link/Requests.h"
#include "link/ServerConnection.h"
#include "link/ServerReplies.h"
#include "link/ServerRequests.h"
#include "link/SocketChannel.h"
#include "link/TradeRequests.h"
#include "link/WireBytes.h"

namespace fw::link {
namespace {

// Both ends use these two values: the client logs in with them, and the server end derives its key
// from the same password.
constexpr int32_t kAccount = 800123;
constexpr const char* kPassword = "s3cret!";

// The server end: what it received, for checks after the thread has ended.
struct ServerLog {
  // The server thread appends here without a lock, so a test may read the log only once Finish()
  // has joined that thread.
  std::vector<ClientRequest> requests;
  // Stays false when the loopback was built without a login, since only AcceptLogin sets it.
  bool loginOk = false;
};

// Joins a real client to a scripted server end over a socketpair. The test thread drives the
// client while the script runs on its own thread, and the two sides share nothing but the socket
// and the log, which is handed over by the join in Finish(). Scripts often capture locals of the
// test by reference, so those locals must be declared before the Loopback: its destructor then
// joins the thread while they are still alive.
class Loopback {
 public:
  using Script = std::function<void(SocketChannel&, ServerLog&)>;

  // With `login`, the server end accepts the client's login first; the script then serves.
  explicit Loopback(Script script, bool login = true) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    client_.AdoptSocket(fds[0]);
    server_ = std::make_unique<SocketChannel>(fds[1]);
    // The thread has to run before Login is called below, because Login waits for an answer that
    // only this thread sends. A refused login ends the thread without running the script.
    thread_ = std::thread([this, script = std::move(script), login] {
      if (login && !AcceptLogin()) return;
      script(*server_, log_);
    });
    // Without a login the result keeps its initial -1, which no answer byte can produce.
    if (login) loginResult_ = Code(client_.Login(kAccount, kPassword));
  }
  // Joining here also covers a test that leaves early on a failed ASSERT; destroying a std::thread
  // that is still joinable would terminate the whole test program.
  ~Loopback() { Finish(); }

  // Closes the client end (a server blocked in a read then fails) and waits for the server.
  const ServerLog& Finish() {
    // Closing comes before joining, or a script still waiting for a request would never return.
    // Bytes the client has already sent stay readable at the server end, so a last request without
    // a reply, such as a subscription, still reaches the log. The joinable() test lets the
    // destructor call this again after a test has done so.
    client_.Close();
    if (thread_.joinable()) thread_.join();
    return log_;
  }

  ServerConnection& client() { return client_; }
  int loginResult() const { return loginResult_; }

 private:
  // Plays the server's half of the login. The packet and the answer byte travel raw because no
  // session exists yet; the session starts next, and one more byte follows through the cipher.
  // Returns false if the login is refused or the socket fails.
  bool AcceptLogin() {
    LoginPacket packet;
    if (!server_->ReceiveRaw(packet.data(), long(packet.size()))) return false;
    LoginFields fields = ReadLoginPacket(packet);
    SessionCipher::Key key = SessionCipher::KeyOf(kPassword);
    // The password itself is not in the packet. The server end computes the proof from its own
    // copy of the password and compares the two, and the account number has to match as well.
    log_.loginOk = fields.account == kAccount && fields.keyProof == SessionCipher::KeyProof(key);
    // 6 is the code the client reports as Result::InvalidAccount.
    uint8_t answer = log_.loginOk ? 0 : 6;
    if (!server_->SendRaw(&answer, 1) || !log_.loginOk) return false;
    // The session must start before the next Send, so that the extra byte is the first one through
    // the new send chain. Login reads that byte as part of an acceptance; if it is missing, the
    // client reports 0 but ends up with a closed connection.
    server_->StartSession(key, fields.account);
    uint8_t extra = 0;
    return server_->Send(&extra, 1) != 0;
  }

  ServerConnection client_;
  std::unique_ptr<SocketChannel> server_;
  ServerLog log_;
  std::thread thread_;
  int loginResult_ = -1;
};

// Reads `count` requests, answering each with `answer` (which may send nothing).
Loopback::Script Serve(int count, std::function<void(SocketChannel&, const ClientRequest&)> answer,
                       bool symbolsFirst = false) {
  return [count, answer = std::move(answer), symbolsFirst](SocketChannel& server, ServerLog& log) {
    for (int i = 0; i < count; ++i) {
      // The flag is passed for the first request alone, so a test that sets symbolsFirst has to
      // call RequestSymbols before anything else.
      auto request = ReadClientRequest(server, symbolsFirst && i == 0);
      // A failed read, for instance after the client has closed, ends the script early. The log
      // then holds fewer than `count` requests, which is why the tests check its size before
      // indexing it.
      if (!request) return;
      log.requests.push_back(*request);
      // An empty std::function would throw when called, so a null `answer` just means that
      // requests are logged and not answered.
      if (answer) answer(server, *request);
    }
  };
}

// For builders that return an optional. The ASSERT leaves only this helper, not the script or the
// test, but it keeps an empty packet from being dereferenced.
void SendPacket(SocketChannel& server, const std::optional<PacketBuffer>& packet) {
  ASSERT_TRUE(packet);
  server.Send(packet->Data(), packet->Length());
}

core::SymbolRecord Symbol(const std::string& name, int32_t index, int32_t digits) {
  core::SymbolRecord s;
  s.SetText(core::SymbolRecord::kName, 12, name);
  s.SetI32(core::SymbolRecord::kSymbolIndex, index);
  s.SetI32(core::SymbolRecord::kDigits, digits);
  s.SetF64(core::SymbolRecord::kContractSize, 100000.0);
  return s;
}

// Volume and open price are the same in each trade; ticket, symbol and type tell the records apart
// when whole lists are compared.
core::TradeRecord Trade(int32_t ticket, const std::string& symbol, int16_t type) {
  core::TradeRecord t;
  t.SetI32(core::TradeRecord::kTicket, ticket);
  t.SetText(core::TradeRecord::kSymbol, 8, symbol);
  t.SetI16(core::TradeRecord::kType, type);
  t.SetI32(core::TradeRecord::kVolume, 150);
  t.SetF64(core::TradeRecord::kOpenPrice, 1.2345);
  return t;
}

TEST(Loopback, LoginSymbolsAccountAndSubscription) {
  std::vector<core::SymbolRecord> table = {Symbol("EURUSD", 0, 4), Symbol("USDJPY", 1, 2), Symbol("GBPUSD", 2, 4)};
  core::AccountRecord account;
  account.SetI32(core::AccountRecord::kDemo, 1);
  account.SetF64(core::AccountRecord::kBalance, 5000.0);
  account.SetText(core::AccountRecord::kName, 64, "Ada Lovelace");
  account.SetText(core::AccountRecord::kSecond, 64, "demoforex");
  account.SetI32(core::AccountRecord::kMarginCallLevel, 50);

  // The subscription matches neither branch and gets no reply, as SendSubscription does not wait
  // for one.
  Loopback loop(Serve(
      3,
      [&](SocketChannel& server, const ClientRequest& request) {
        if (std::holds_alternative<SymbolsRequest>(request)) SendPacket(server, BuildSymbolsReply(0, table));
        if (std::holds_alternative<AccountRequest>(request)) {
          PacketBuffer reply = BuildAccountReply(0, account);
          server.Send(reply.Data(), reply.Length());
        }
      },
      true));
  ASSERT_EQ(loop.loginResult(), 0);
  ConnectionChannel channel(loop.client());
  SymbolsDigest digest{};
  // A non-zero byte makes the comparison of the logged digest below tell a transmitted digest from
  // a blank one.
  digest[0] = 0xAB;
  auto symbols = RequestSymbols(channel, digest);
  ASSERT_TRUE(symbols);
  EXPECT_EQ(*symbols, table);

  core::AccountEntry entry;
  core::AccountRecord record;
  ASSERT_EQ(RequestAccount(channel, entry, record), Result::Ok);
  // The account built above sets no login number, free margin or password. The number and the
  // password come from the client's own login, and the free margin equals the balance because no
  // credit or margin was set.
  EXPECT_EQ(record.Login(), kAccount);
  EXPECT_EQ(record.Demo(), 1);
  EXPECT_EQ(record.Balance(), 5000.0);
  EXPECT_EQ(record.FreeMargin(), 5000.0);
  EXPECT_EQ(record.MarginCallLevel(), 50);
  EXPECT_EQ(entry.name, "Ada Lovelace");
  EXPECT_EQ(entry.password, kPassword);

  // Deliberately not ascending: the log check expects {2, 0}, so the order of the indexes has to
  // survive the trip.
  const int16_t indexes[] = {2, 0};
  EXPECT_EQ(SendSubscription(channel, indexes), 1);
  const ServerLog& log = loop.Finish();
  EXPECT_TRUE(log.loginOk);
  ASSERT_EQ(log.requests.size(), 3u);
  EXPECT_TRUE(log.requests[0] == ClientRequest(SymbolsRequest{digest}));
  EXPECT_TRUE(log.requests[1] == ClientRequest(AccountRequest{}));
  EXPECT_TRUE(log.requests[2] == ClientRequest(SubscriptionRequest{{2, 0}}));
}

TEST(Loopback, RefusedSymbolsKeepTheConnectionForTheAccount) {
  Loopback loop(Serve(
      2,
      [](SocketChannel& server, const ClientRequest& request) {
        // Code 1 reads "ok" in ResultText, yet RequestSymbols treats it as a refusal and returns
        // nothing.
        PacketBuffer reply =
            std::holds_alternative<SymbolsRequest>(request) ? BuildResultReply(1) : BuildAccountReply(0, {});
        server.Send(reply.Data(), reply.Length());
      },
      true));
  ConnectionChannel channel(loop.client());
  EXPECT_FALSE(RequestSymbols(channel, SymbolsDigest{}));
  EXPECT_TRUE(loop.client().IsOpen());
  core::AccountEntry entry;
  core::AccountRecord record;
  // A second exchange shows that the refusal left the stream in step: a leftover byte or a cipher
  // chain out of position would spoil this reply.
  EXPECT_EQ(RequestAccount(channel, entry, record), Result::Ok);
  EXPECT_EQ(record.Demo(), 0);
}

TEST(Loopback, PingAndEveryPushThroughTheFeed) {
  std::vector<core::QuoteRecord> quotes = {{0, 100, 1.25f, 1.2503f, 1.26f, 1.24f}, {1, 101, 110.5f, 110.53f, 111, 110}};
  std::vector<core::TickRecord> ticks = {{0, 102, 1.2501f, 1.2504f}};
  std::vector<core::TradeRecord> trades = {Trade(11, "EURUSD", 0), Trade(12, "USDJPY", 3)};
  // 300 is more than one byte can count: a length cut to its low 8 bits would come out as 44.
  std::vector<uint8_t> mail(300, 'm');
  // The script waits for the ping and then sends six pushes back to back. They form one stream, so
  // the client has to read them below in exactly this order, each to its last byte.
  Loopback loop([&](SocketChannel& server, ServerLog& log) {
    auto ping = ReadClientRequest(server, false);
    if (!ping) return;
    log.requests.push_back(*ping);
    SendPacket(server, BuildQuotePush(quotes));
    SendPacket(server, BuildTickPush(ticks));
    SendPacket(server, BuildAccountPush(900.0, 50.0, 120.0, trades));
    SendPacket(server, BuildMailPush(mail));
    SendPacket(server, BuildNewsPush(4711, "2026.12.13 19:30", "Rates steady"));
    SendPacket(server, BuildAccountPush(800.0, 0.0, 0.0, {}));
  });
  ASSERT_EQ(loop.loginResult(), 0);
  ConnectionChannel channel(loop.client());
  EXPECT_EQ(SendPing(channel), 1);

  // Reads the message byte that selects the reader. It uses EXPECT because ASSERT cannot be used
  // in a lambda that returns a value; the callers ASSERT on the byte instead, since a wrong reader
  // would misparse the rest of the stream.
  auto next = [&] {
    uint8_t message = 0xEE;
    EXPECT_EQ(channel.Receive(&message, 1), 1);
    return message;
  };
  ASSERT_EQ(next(), msg::kPushQuotes);
  EXPECT_EQ(ReadQuotePacket(channel), quotes);
  ASSERT_EQ(next(), msg::kPushTicks);
  std::vector<core::TickRecord> got;
  EXPECT_EQ(ReadTickPacket(channel, got), 1);
  EXPECT_EQ(got, ticks);

  core::AccountRecord stored;
  // Starts with an unrelated trade, so the comparison after the first push proves that the list is
  // replaced and not appended to.
  std::vector<core::TradeRecord> storedTrades = {Trade(1, "X", 0)};
  AccountPushTarget target{[] { return core::AccountRecord{}; }, [&](const core::AccountRecord& a) { stored = a; },
                           [&](std::vector<core::TradeRecord> t) { storedTrades = std::move(t); }};
  ASSERT_EQ(next(), msg::kPushAccount);
  EXPECT_EQ(ReadAccountPush(channel, target), 1);
  EXPECT_EQ(stored.Balance(), 900.0);
  EXPECT_EQ(stored.Credit(), 50.0);
  EXPECT_EQ(stored.Margin(), 120.0);
  EXPECT_EQ(storedTrades, trades);

  ASSERT_EQ(next(), msg::kPushMail);
  std::vector<uint8_t> gotMail;
  EXPECT_EQ(ReadMail(channel, gotMail), 1);
  EXPECT_EQ(gotMail, mail);
  ASSERT_EQ(next(), msg::kPushNews);
  core::NewsRecord news;
  EXPECT_EQ(ReadNews(channel, news), 1);
  EXPECT_EQ(news.NewsId(), 4711);
  EXPECT_EQ(news.Subject(), "Rates steady");
  EXPECT_EQ(news.TimeText(), "2026.12.13 19:30");

  // A push without trades must empty the stored list, not leave the earlier two in place.
  ASSERT_EQ(next(), msg::kPushAccount);
  EXPECT_EQ(ReadAccountPush(channel, target), 1);
  EXPECT_TRUE(storedTrades.empty());
  EXPECT_EQ(stored.Balance(), 800.0);

  const ServerLog& log = loop.Finish();
  ASSERT_EQ(log.requests.size(), 1u);
  EXPECT_TRUE(log.requests[0] == ClientRequest(PingRequest{}));
}

TEST(Loopback, NewsBodyClosedTradesAndHistory) {
  std::string text = "Central bank keeps rates.\nDetails follow.";
  std::vector<core::TradeRecord> closed = {Trade(21, "EURUSD", 1), Trade(22, "GBPUSD", 6), Trade(23, "USDJPY", 7)};
  std::vector<core::Bar> bars;
  // Bars one minute apart whose prices climb for 50 bars and then start over: bar 49 has a top
  // price of 1.2 + 0.0001 * (49 + 5) = 1.2054, and bar 50 is back to a lowest price of 1.2000.
  // Rounding to four digits here is what allows an exact comparison later.
  for (int i = 0; i < 300; ++i) {
    auto price = [&](int steps) { return core::NormalizePrice(1.2 + 0.0001 * (i % 50 + steps), 4); };
    bars.push_back(core::MakeBar(1600000000 + 60 * i, price(2), price(0), price(5), price(3), 10 + i));
  }
  Loopback loop(Serve(3, [&](SocketChannel& server, const ClientRequest& request) {
    if (std::holds_alternative<NewsBodyRequest>(request)) SendPacket(server, BuildNewsBodyReply(0, text));
    if (std::holds_alternative<ClosedTradesRequest>(request)) SendPacket(server, BuildClosedTradesReply(closed));
    if (std::holds_alternative<HistoryRequest>(request)) SendPacket(server, BuildHistoryReply(bars));
  }));
  ConnectionChannel channel(loop.client());
  EXPECT_EQ(RequestNewsBody(channel, 99), text);
  EXPECT_EQ(RequestClosedTrades(channel, 2), closed);
  // The start time is one second before the first bar. The callback supplies the digits for
  // rounding and must agree with the 4 used to build the bars; with 3, 1.2054 would come back as
  // 1.205 and the comparison would fail.
  auto history = RequestHistory(channel, "EURUSD", 1, 1599999999, [](const std::string&) { return 4; });
  ASSERT_TRUE(history);
  EXPECT_EQ(*history, bars);  // float on the wire, rounded back to four digits

  const ServerLog& log = loop.Finish();
  ASSERT_EQ(log.requests.size(), 3u);
  EXPECT_TRUE(log.requests[0] == ClientRequest(NewsBodyRequest{99}));
  EXPECT_TRUE(log.requests[1] == ClientRequest(ClosedTradesRequest{2, 0}));
  EXPECT_TRUE(log.requests[2] == ClientRequest(HistoryRequest{"EURUSD", 1, 1599999999}));
}

TEST(Loopback, ServerThatCutsTheHistoryShort) {
  Loopback loop(Serve(1, [](SocketChannel& server, const ClientRequest&) {
    auto reply = BuildHistoryReply(std::vector<core::Bar>(10, core::MakeBar(1, 1, 1, 1, 1, 1)));
    // Holds back the last five bytes of a ten-bar reply. The Close that follows makes the client's
    // read fail instead of waiting for them, and the client must then drop both the partial
    // history and the connection.
    server.Send(reply->Data(), reply->Length() - 5);
    server.Close();
  }));
  ConnectionChannel channel(loop.client());
  EXPECT_FALSE(RequestHistory(channel, "EURUSD", 60, 0, nullptr));
  EXPECT_FALSE(loop.client().IsOpen());
}

TEST(Loopback, TradeRequestsAndPasswordChange) {
  test::JournalLines journal;
  Loopback loop(Serve(7, [](SocketChannel& server, const ClientRequest& request) {
    // The default answer, which serves the delete, modify and change-password requests; the lines
    // below replace it for the others.
    PacketBuffer reply = BuildResultReply(0);
    if (std::holds_alternative<PricesRequest>(request)) reply = BuildPricesReply(0, {1.2345, 1.2347});
    // A bad checksum would be answered with 3, so the Requote result expected below also shows
    // that the server end accepted the order's checksum. Code 24 carries the two new prices.
    if (auto* order = std::get_if<OpenOrderRequest>(&request))
      reply = order->checksumValid ? BuildOrderReply(24, {1.2350, 1.2353}) : BuildResultReply(3);
    if (std::holds_alternative<CloseOrderRequest>(request)) reply = BuildOrderReply(0, {});
    if (std::holds_alternative<CloseByRequest>(request)) reply = BuildResultReply(19);
    server.Send(reply.Data(), reply.Length());
  }));
  ConnectionChannel channel(loop.client());
  Requote prices;
  EXPECT_EQ(RequestPrices(channel, "EURUSD", 200, prices), Result::Ok);
  EXPECT_EQ(prices, (Requote{1.2345, 1.2347}));

  OrderRequest order;
  order.SetSymbol("EURUSD");
  order.SetType(1);
  order.SetVolume(200);
  order.SetStopLoss(1.30);
  Requote requote;
  EXPECT_EQ(OpenOrder(channel, &order, &requote), Result::Requote);
  EXPECT_EQ(requote, (Requote{1.2350, 1.2353}));
  EXPECT_EQ(DeleteOrder(channel, 31), Result::Ok);
  EXPECT_EQ(ModifyOrder(channel, 32, 1.5, 1.4, 1.6), Result::Ok);
  EXPECT_EQ(CloseOrder(channel, 33, 1.2345, 50, &requote), Result::Ok);
  EXPECT_EQ(CloseBy(channel, 34, 35), Result::InvalidStops);
  EXPECT_EQ(ChangePassword(channel, "n3wpass"), 1);

  const ServerLog& log = loop.Finish();
  ASSERT_EQ(log.requests.size(), 7u);
  EXPECT_TRUE(log.requests[0] == ClientRequest(PricesRequest{"EURUSD", 200}));
  const auto& sent = std::get<OpenOrderRequest>(log.requests[1]);
  EXPECT_TRUE(sent.checksumValid);
  EXPECT_EQ(sent.order, order);
  EXPECT_TRUE(log.requests[2] == ClientRequest(DeleteOrderRequest{31}));
  EXPECT_TRUE(log.requests[3] == ClientRequest(ModifyOrderRequest{32, 1.5, 1.4, 1.6}));
  EXPECT_TRUE(log.requests[4] == ClientRequest(CloseOrderRequest{33, 1.2345, 50}));
  EXPECT_TRUE(log.requests[5] == ClientRequest(CloseByRequest{34, 35}));
  EXPECT_TRUE(log.requests[6] == ClientRequest(ChangePasswordRequest{"n3wpass"}));
  // The line comes from the refused CloseBy: the account number of the login, then the text for
  // code 19. Being the last line, it also shows that the password change after it logged nothing.
  EXPECT_EQ(journal.lines.back(), "'800123': close failed [invalid S/L or T/P]");
}

TEST(Loopback, RegistrationWithoutLogin) {
  RegistrationDetails details;
  details.name = "Grace Hopper";
  details.email = "grace@example.org";
  RegistrationRecord record = BuildRegistrationRecord(details);
  // Written on the server thread and read after Finish(), like the log.
  std::optional<RegistrationRecord> received;
  Loopback loop(
      [&](SocketChannel& server, ServerLog&) {
        // ReadRegistration expects the command byte to be consumed already, so the script takes it
        // first. The whole exchange is raw, as there is no login and so no session key.
        uint8_t command = 0;
        if (!server.ReceiveRaw(&command, 1) || command != msg::kRegisterDemo) return;
        received = ReadRegistration(server);
        auto answer = BuildRegistrationAnswer(0, 4400123, "pw7x");
        server.SendRaw(answer->data(), long(answer->size()));
      },
      false);
  ConnectionChannel channel(loop.client());
  // RegisterDemo writes the new account and password into `record`, so the comparison with what
  // the server received needs a copy taken beforehand.
  RegistrationRecord sent = record;
  EXPECT_EQ(RegisterDemo(channel, record), Result::Ok);
  EXPECT_EQ(record.Account(), 4400123);
  EXPECT_EQ(record.Password(), "pw7x");
  loop.Finish();
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, sent);
}

}  // namespace
}  // namespace fw::link
