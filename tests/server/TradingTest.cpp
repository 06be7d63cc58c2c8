// Trading on the demo server, driven by the terminal's trade requests over loopback: every
// operation's result code, requotes, request execution, pending orders, stops, partial close,
// close-by, the pushes that follow, closed trades, mail, news and a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "Accounts.h"
#include "LiveSession.h"
#include "MailAndNews.h"
#include "Orders.h"
#include "ScriptedPrices.h"
#include "Sql.h"
#include "TestDatabase.h"
#include "support/TestServer.h"
#include "TradeEngine.h"
#include "core/Md5.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/PushReaders.h"
#include "link/Requests.h"
#include "link/ServerConnection.h"
#include "link/TradeRequests.h"

namespace fw::server {
namespace {

// StartServer opens this account with the MD5 of kPassword as its key. A test that needs a second
// account takes the next number, kAccount + 1.
constexpr int32_t kAccount = kTestAccount;
constexpr const char* kPassword = kTestPassword;

// A quiet instant-execution pair, a volatile one for triggers, and one of each other mode.
std::vector<SymbolInfo> Symbols() {
  auto all = BuiltinSymbols();
  std::vector<SymbolInfo> out;
  for (const auto& s : all)
    if (s.name == "EURUSD" || s.name == "GBPJPY" || s.name == "AUDJPY" || s.name == "USDX" || s.name == "XAUUSD" ||
        s.name == "AUDUSD" || s.name == "GBPUSD" || s.name == "USDJPY")
      out.push_back(s);
  // The copy takes whichever builtin symbol passed the filter first, so WILDUSD inherits that
  // symbol's remaining fields. At least one name has to match, or out[0] does not exist.
  SymbolInfo wild = out[0];
  wild.name = "WILDUSD";
  wild.volatility = 0.6;  // moves several points on every tick
  // Under market execution the tests can send price 0 and need no quote or requote first.
  wild.executionMode = core::ExecutionMode::Market;
  out.push_back(wild);
  return out;
}

// Every case runs on both databases.
class TradingTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base_.ok()) << base_.error();
    test::TempInstall install;  // the journal of the trade requests goes to its own folder
    StartServer();
  }
  // Also called by the restart test on a database that is already filled. The account is created
  // only when Find misses it, so a second start keeps its trades and balance. The inner block lets
  // go of this database handle before the server is started.
  void StartServer() {
    {
      auto db = AccountDb::Open(base_.place(), nullptr);
      ASSERT_TRUE(db);
      if (!db->Find(kAccount)) {
        Account a;
        a.number = kAccount;
        a.key = core::Md5::Of(kPassword);
        a.name = "Trader";
        // A successful call returns the account number that was asked for. The starting 10000
        // later shows up in the closed trades as one record of type 6.
        ASSERT_EQ(OpenAccount(*db, a, 10000, std::time(nullptr)), kAccount);
      }
    }
    server_ = std::make_unique<TestServer>(base_.place().folder, [this](ServerOptions& o) {
      o.database = base_.place().uri;
      o.symbols = Symbols();
      // The lambda holds its own shared_ptr to the script, so a price set through prices_ reaches
      // the running server, and a restarted server goes on with the same script.
      o.prices = [prices = prices_](Market& market, int64_t now) { return prices->Apply(market, now); };
    });
    ASSERT_TRUE(server_->started()) << server_->error();
  }
  int port() { return server_->port(); }

  // Opens a new connection for each request. A failure is recorded with EXPECT and does not stop
  // the test, so the caller then goes on with whatever quote q holds.
  link::Requote Prices(const char* symbol) {
    Session s;
    link::Requote q;
    EXPECT_TRUE(s.Open(port()));
    EXPECT_EQ(link::RequestPrices(*s.channel, symbol, 100, q), link::Result::Ok) << symbol;
    return q;
  }

  // Sends one order on a connection of its own and returns the numeric result code, 0 for success.
  // A failed connection gives -1, which matches none of the codes the tests expect. Types are 0
  // buy, 1 sell, 2 buy limit, 4 buy stop and 5 sell stop; volume counts hundredths of a lot, so
  // 100 is 1.00.
  int Open(const char* symbol, int type, int32_t volume, double price, double sl = 0, double tp = 0,
           link::Requote* requote = nullptr) {
    Session s;
    if (!s.Open(port())) return -1;
    auto o = MakeOrder(symbol, type, volume, price, sl, tp);
    link::Requote q;
    int result = link::Code(link::OpenOrder(*s.channel, &o, &q));
    if (requote) *requote = q;
    return result;
  }

  // Moves the market to bid/ask and waits (at most 20 s) until a price request sees it.
  bool MoveTo(const char* symbol, double bid, double ask) {
    prices_->Set(symbol, bid, ask);
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
      auto q = Prices(symbol);
      // The comparison is exact: the doubles given to Set must come back over the link unchanged,
      // otherwise the loop runs until its deadline.
      if (q.bid == bid && q.ask == ask) return true;
    }
    return false;
  }

  // Declared before server_ and therefore destroyed after it: the server is gone before its
  // database is.
  TestDatabase base_{GetParam()};
  // Prices move only when a test says: no test waits on a random walk.
  std::shared_ptr<ScriptedPrices> prices_ = std::make_shared<ScriptedPrices>();
  std::unique_ptr<TestServer> server_;
};

// Returns the first match, or 0 when there is none, so the result doubles as a condition in the
// waits. Tests keep type and volume distinct among the trades they look up, because a second match
// would be ignored.
int32_t TicketOf(const std::vector<core::TradeRecord>& trades, int type, int32_t volume) {
  for (const auto& t : trades)
    if (t.Type() == type && t.Volume() == volume) return t.Ticket();
  return 0;
}

// Each row is meant to break one rule. The EURUSD prices are built from a fresh quote so that a
// wrong price does not hide the code under test. No price is requested for GBPJPY beforehand,
// which is what makes its row end in 13.
TEST_P(TradingTest, RefusalsCarryTheirCodes) {
  auto q = Prices("EURUSD");
  struct Case {
    const char* what;
    const char* symbol;
    int type;
    int32_t volume;
    double price;
    double sl;
    int expected;
  } cases[] = {
      {"trade disabled", "USDX", 0, 100, 100, 0, 10},
      {"invalid volume", "EURUSD", 0, 0, q.ask, 0, 22},
      {"unknown symbol", "NOPE", 0, 100, 1, 0, 3},
      {"not enough money", "AUDJPY", 0, 10000, 0, 0, 11},
      {"stop loss above a buy", "EURUSD", 0, 100, q.ask, q.ask + 0.05, 19},
      {"buy limit above the market", "EURUSD", 2, 100, q.ask + 0.05, 0, 8},
      {"request execution without a price", "GBPJPY", 0, 100, 190, 0, 13},
  };
  for (const auto& c : cases) EXPECT_EQ(Open(c.symbol, c.type, c.volume, c.price, c.sl), c.expected) << c.what;
}

TEST_P(TradingTest, AWrongChecksumIsRefused) {
  Session s;
  ASSERT_TRUE(s.Open(port()));
  link::OrderRequest o;
  o.SetSymbol("EURUSD");
  o.SetVolume(100);
  // The session belongs to kAccount, but the request is completed for the next account number, so
  // its checksum does not fit this connection. The bytes are then sent by hand, as OpenOrder would
  // take the whole exchange over.
  link::CompleteOrderRequest(o, kAccount + 1);
  auto bytes = o.bytes();
  ASSERT_TRUE(s.channel->Send(bytes.data(), long(bytes.size())));
  EXPECT_EQ(s.connection.ReceiveResult(), link::Result::InvalidParameters);
}

TEST_P(TradingTest, InstantExecutionRequotesAndFillsThenPushes) {
  Live live;
  ASSERT_TRUE(live.Open(port()));
  // Waiting for the empty list first proves that the trade seen later arrived while this session
  // was connected.
  ASSERT_TRUE(live.WaitTrades([](const auto& t) { return t.empty(); }));
  EXPECT_EQ(live.account().Balance(), 10000);

  auto q = Prices("EURUSD");
  link::Requote requote;
  // A price 0.0100 above the ask is too far off to fill. The server answers 24 with fresh prices,
  // and the next order succeeds by using that ask.
  EXPECT_EQ(Open("EURUSD", 0, 100, q.ask + 0.0100, 0, 0, &requote), 24);
  EXPECT_GT(requote.ask, requote.bid);
  EXPECT_EQ(Open("EURUSD", 0, 100, requote.ask, 0, 0), 0);
  ASSERT_TRUE(live.WaitTrades([](const auto& t) { return t.size() == 1; }));
  const auto& t = live.trades()[0];
  EXPECT_EQ(t.Symbol(), "EURUSD");
  EXPECT_EQ(t.Type(), 0);
  EXPECT_EQ(t.Volume(), 100);
  // The fill may differ from the requested price by up to 0.0003; the 1e-9 absorbs floating-point
  // rounding at that limit.
  EXPECT_NEAR(t.OpenPrice(), requote.ask, 0.0003 + 1e-9);
  EXPECT_GT(live.account().Margin(), 0);
}

TEST_P(TradingTest, RequestExecutionUsesThePriceRequestedOnAnotherConnection) {
  Session asker;
  ASSERT_TRUE(asker.Open(port()));
  link::Requote granted;
  ASSERT_EQ(link::RequestPrices(*asker.channel, "GBPJPY", 100, granted), link::Result::Ok);
  // The refusal does not use up the granted price: the next order, at exactly the granted bid,
  // still succeeds. Both orders travel on connections other than the asker's.
  EXPECT_EQ(Open("GBPJPY", 1, 100, granted.bid + 0.5), 24);
  EXPECT_EQ(Open("GBPJPY", 1, 100, granted.bid), 0);
  // A granted price serves one order only.
  EXPECT_EQ(Open("GBPJPY", 1, 100, granted.bid), 13);
  EXPECT_EQ(Open("AUDJPY", 0, 100, 0), 0);  // market execution takes price 0
}

TEST_P(TradingTest, PartialCloseCloseByModifyAndDelete) {
  Live live;
  ASSERT_TRUE(live.Open(port()));
  ASSERT_EQ(Open("AUDJPY", 0, 100, 0), 0);
  ASSERT_EQ(Open("AUDJPY", 1, 30, 0), 0);
  auto q = Prices("EURUSD");
  // The limit lies 0.0200 under the bid, so it stays pending while the positions are worked on.
  ASSERT_EQ(Open("EURUSD", 2, 100, q.bid - 0.0200), 0);
  ASSERT_TRUE(live.WaitTrades([](const auto& t) { return t.size() == 3; }));
  int32_t buy = TicketOf(live.trades(), 0, 100), sell = TicketOf(live.trades(), 1, 30),
          limit = TicketOf(live.trades(), 2, 100);
  ASSERT_TRUE(buy && sell && limit);

  Session s;
  ASSERT_TRUE(s.Open(port()));
  link::Requote requote;
  EXPECT_EQ(link::CloseOrder(*s.channel, buy, 0, 40, &requote), link::Result::Ok);  // market execution: 0.40 of 1.00
  // The remainder, 100 - 40 = 60, keeps the original ticket. The closed part is the one that gets
  // a new ticket, which the history check below relies on.
  ASSERT_TRUE(live.WaitTrades([&](const auto& t) { return TicketOf(t, 0, 60) == buy; }));

  Session s2;
  ASSERT_TRUE(s2.Open(port()));
  EXPECT_EQ(link::CloseBy(*s2.channel, buy, sell), link::Result::Ok);
  // Closing 60 by the opposite 30 removes the sell and leaves a buy of 30 under its old ticket.
  // With the pending limit that makes two trades.
  ASSERT_TRUE(live.WaitTrades([&](const auto& t) { return t.size() == 2 && TicketOf(t, 0, 30) == buy; }));

  Session s3;
  ASSERT_TRUE(s3.Open(port()));
  // The arguments are price, stop loss and take profit. For a buy limit the stop has to lie under
  // the order price and the target above it: here -0.0300, -0.0150 and +0.0100 from the bid.
  EXPECT_EQ(link::ModifyOrder(*s3.channel, limit, q.bid - 0.0150, q.bid - 0.0300, q.bid + 0.0100), link::Result::Ok);
  Session s4;
  ASSERT_TRUE(s4.Open(port()));
  // The stop at bid - 0.0100 is above the order price of bid - 0.0150, the wrong side for a buy.
  EXPECT_EQ(link::ModifyOrder(*s4.channel, limit, q.bid - 0.0150, q.bid - 0.0100, 0), link::Result::InvalidStops);
  Session s5;
  ASSERT_TRUE(s5.Open(port()));
  EXPECT_EQ(link::DeleteOrder(*s5.channel, buy), link::Result::InvalidParameters);  // a position is closed, not deleted
  Session s6;
  ASSERT_TRUE(s6.Open(port()));
  EXPECT_EQ(link::DeleteOrder(*s6.channel, limit), link::Result::Ok);
  ASSERT_TRUE(live.WaitTrades([&](const auto& t) { return t.size() == 1; }));

  Session h;
  ASSERT_TRUE(h.Open(port()));
  auto closed = link::RequestClosedTrades(*h.channel, 4);
  ASSERT_TRUE(closed);
  int deposits = 0, partial = 0, closedBy = 0, deleted = 0;
  for (const auto& t : *closed) {
    if (t.Type() == 6) ++deposits;
    if (t.Ticket() != buy && t.Type() == 0 && t.Volume() == 40) ++partial;
    // rfind with position 0 tests for a prefix. Both sides of the close-by carry this comment,
    // hence the expected count of 2.
    if (t.Comment().rfind("close by", 0) == 0) ++closedBy;
    if (t.Type() == 2 && t.Ticket() == limit) ++deleted;
  }
  EXPECT_EQ(deposits, 1);
  EXPECT_EQ(partial, 1);
  EXPECT_EQ(closedBy, 2);
  EXPECT_EQ(deleted, 1);
}

TEST_P(TradingTest, PendingOrdersAndStopsTrigger) {
  Live live;
  ASSERT_TRUE(live.Open(port()));
  ASSERT_TRUE(MoveTo("WILDUSD", 1.3000, 1.3002));
  ASSERT_EQ(Open("WILDUSD", 4, 100, 1.3010), 0);  // buy stop
  ASSERT_EQ(Open("WILDUSD", 5, 100, 1.2990), 0);  // sell stop
  // A buy stop triggers on the ask: 1.3010 reaches its level exactly. The sell stop at 1.2990 is
  // still well under the bid of 1.3008 and stays pending.
  ASSERT_TRUE(MoveTo("WILDUSD", 1.3008, 1.3010));
  ASSERT_TRUE(live.WaitTrades([](const auto& t) {
    return t.size() == 2 && TicketOf(t, 0, 100) && TicketOf(t, 5, 100);  // the buy stop became a buy
  }));
  // This second buy has the same type and volume as the triggered one, but it alone has stops, so
  // it alone closes at the target.
  ASSERT_EQ(Open("WILDUSD", 0, 100, 0, 1.2950, 1.3050), 0);
  // A buy closes at the bid, so the bid itself has to reach 1.3050.
  ASSERT_TRUE(MoveTo("WILDUSD", 1.3050, 1.3052));
  ASSERT_TRUE(live.WaitTrades([](const auto& t) { return t.size() == 2; }));
  Session h;
  ASSERT_TRUE(h.Open(port()));
  auto closed = link::RequestClosedTrades(*h.channel, 0);
  ASSERT_TRUE(closed);
  ASSERT_FALSE(closed->empty());
  EXPECT_EQ(closed->back().Comment(), "[tp]");
  EXPECT_EQ(closed->back().ClosePrice(), 1.3050);
}

TEST_P(TradingTest, MailAndNewsReachTheLiveSession) {
  Live live;
  ASSERT_TRUE(live.Open(port()));
  ASSERT_TRUE(live.WaitMailOrNews(1, 0));  // the welcome mail
  // The raw mail holds the time at offset 0, the sender at 4 (64 bytes), the subject at 72 (128
  // bytes) and the body from 204 to the end.
  EXPECT_EQ(core::GetText(live.mails_[0].data() + 72, 128), "Welcome to your demo account");
  {
    // What the admin commands do: write to the database while the server runs.
    auto db = AccountDb::Open(base_.place(), nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(MailAndNews::AddMail(*db, kAccount, "Desk", "Margin", "Body text", 1000));
    ASSERT_TRUE(MailAndNews::AddNews(*db, "Rates unchanged", "The bank kept its rates.", 2000));
  }
  ASSERT_TRUE(live.WaitMailOrNews(2, 1));
  EXPECT_EQ(core::GetI32(live.mails_[1].data()), 1000);
  EXPECT_EQ(core::GetText(live.mails_[1].data() + 4, 64), "Desk");
  // The whole tail is compared, so the body must end with its last character, without padding or a
  // closing zero.
  EXPECT_EQ(std::string(live.mails_[1].begin() + 204, live.mails_[1].end()), "Body text");
  EXPECT_EQ(live.news_[0].Subject(), "Rates unchanged");
  // The news was stored with time 2000: 33 minutes and 20 seconds after the epoch, shown without
  // the seconds.
  EXPECT_EQ(live.news_[0].TimeText(), "1970.01.01 00:33");
  Session s;
  ASSERT_TRUE(s.Open(port()));
  // The body is fetched by the news id in a separate request on another connection.
  EXPECT_EQ(link::RequestNewsBody(*s.channel, live.news_[0].NewsId()), "The bank kept its rates.");
}

TEST_P(TradingTest, TradesSurviveARestart) {
  ASSERT_EQ(Open("AUDJPY", 0, 200, 0), 0);
  // The old server must be gone before the new one is built. Assigning alone would construct the
  // second while the first was still running.
  server_.reset();
  StartServer();
  Live live;
  ASSERT_TRUE(live.Open(port()));
  ASSERT_TRUE(live.WaitTrades([](const auto& t) { return t.size() == 1 && t[0].Volume() == 200; }));
}

// Two servers on one database, each serving connections of the same account: a position opened
// through one is seen, and closed, through the other, and the first then shows it closed.
TEST_P(TradingTest, TwoServersOnOneDatabaseWorkOnTheSameTrades) {
  // Shares the database and the price script with the fixture's server, so both quote the same
  // market.
  TestServer other(base_.place().folder, [this](ServerOptions& o) {
    o.database = base_.place().uri;
    o.symbols = Symbols();
    o.prices = [prices = prices_](Market& market, int64_t now) { return prices->Apply(market, now); };
  });
  ASSERT_TRUE(other.started()) << other.error();
  ASSERT_EQ(Open("AUDJPY", 0, 200, 0), 0);  // through the first, after the second has started

  Live onOther;
  ASSERT_TRUE(onOther.Open(other.port()));
  std::vector<core::TradeRecord> seen;
  ASSERT_TRUE(onOther.WaitTrades([&](const auto& t) {
    // Keeps a copy of the list, because the ticket is needed after the wait to close the position.
    seen = t;
    return t.size() == 1;
  }));
  {
    Session s;
    ASSERT_TRUE(s.Open(other.port()));
    link::Requote q;
    const double bid = Prices("AUDJPY").bid;
    EXPECT_EQ(link::CloseOrder(*s.channel, seen[0].Ticket(), bid, 200, &q), link::Result::Ok);
  }
  Live onFirst;
  ASSERT_TRUE(onFirst.Open(port()));
  EXPECT_TRUE(onFirst.WaitTrades([](const auto& t) { return t.empty(); }));
}

// A trail asked for on a short connection keeps working with no terminal connected: every later
// connection is a price request's, which ends at once. The stop is read from the database.
TEST_P(TradingTest, ATrailingStopRunsOnTheServerWithNoTerminalConnected) {
  ASSERT_TRUE(MoveTo("WILDUSD", 1.3000, 1.3002));
  ASSERT_EQ(Open("WILDUSD", 0, 100, 0), 0);
  // This handle stays open beside the running server, so the stop can be read after each price
  // move.
  auto db = AccountDb::Open(base_.place(), nullptr);
  ASSERT_TRUE(db);
  int32_t ticket = 0;
  {
    Statement s(db->db(), "SELECT ticket FROM trades WHERE account = ? AND closed = 0 AND type = 0");
    s.Bind(1, int64_t(kAccount));
    ASSERT_TRUE(s.Row());
    ticket = int32_t(s.Int(0));
  }
  {
    Session s;
    ASSERT_TRUE(s.Open(port()));
    EXPECT_EQ(link::SetTrailingStop(*s.channel, ticket, 20), 0);
  }
  {
    Session s;
    ASSERT_TRUE(s.Open(port()));
    EXPECT_EQ(link::SetTrailingStop(*s.channel, ticket + 1000, 20), 3);  // no such position: answered
  }
  // Reads the stop and the trail distance of the open position. A stop of -1 means that no open
  // row is left, which is how the test recognises the close.
  auto stop = [&] {
    Statement s(db->db(), "SELECT sl, trail_points FROM trades WHERE ticket = ? AND closed = 0");
    s.Bind(1, int64_t(ticket));
    return s.Row() ? std::pair(s.Real(0), s.Int(1)) : std::pair(-1.0, int64_t(-1));
  };
  struct Step {
    // With a trail of 20 points, a bid of 1.3010 puts the stop at 1.2990. The fall to 1.3004 would
    // give 1.2984, but the stop never moves back. A bid of 1.3025 then lifts it to 1.3005.
    double bid, ask, stop;
  } steps[] = {{1.3010, 1.3012, 1.2990}, {1.3004, 1.3006, 1.2990}, {1.3025, 1.3027, 1.3005}};
  for (const auto& step : steps) {
    ASSERT_TRUE(MoveTo("WILDUSD", step.bid, step.ask));
    // Read as soon as MoveTo has seen the quote, so the server has to have stored the moved stop
    // by the time it serves that price.
    auto [sl, points] = stop();
    EXPECT_NEAR(sl, step.stop, 1e-9) << step.bid;
    EXPECT_EQ(points, 20);
  }
  // The bid is now under the stop of 1.3005. The position closes at the market's 1.3004, not at
  // the stop level, as the last check shows.
  ASSERT_TRUE(MoveTo("WILDUSD", 1.3004, 1.3006));
  EXPECT_EQ(stop().first, -1.0);  // closed
  Session h;
  ASSERT_TRUE(h.Open(port()));
  auto closed = link::RequestClosedTrades(*h.channel, 0);
  ASSERT_TRUE(closed);
  ASSERT_FALSE(closed->empty());
  EXPECT_EQ(closed->back().Ticket(), ticket);
  EXPECT_EQ(closed->back().Comment(), "[sl]");
  EXPECT_EQ(closed->back().ClosePrice(), 1.3004);
}

// The list request on a short connection of its own: the account's trails, as the server keeps
// them; an account without any gets the count 0, and never another account's.
TEST_P(TradingTest, TheTrailingStopsListAnswersEachAccountItsOwn) {
  constexpr int32_t kOther = kAccount + 1;
  {
    auto db = AccountDb::Open(base_.place(), nullptr);
    ASSERT_TRUE(db);
    Account a;
    a.number = kOther;
    a.key = core::Md5::Of("other1");
    a.name = "Other";
    ASSERT_EQ(OpenAccount(*db, a, 10000, std::time(nullptr)), kOther);
  }
  ASSERT_TRUE(MoveTo("WILDUSD", 1.3000, 1.3002));
  ASSERT_EQ(Open("WILDUSD", 0, 100, 0), 0);
  ASSERT_EQ(Open("WILDUSD", 1, 100, 0), 0);
  std::vector<int32_t> tickets;
  {
    auto db = AccountDb::Open(base_.place(), nullptr);
    // The order matters: tickets[0] and tickets[1] get different distances below, and the expected
    // list is compared element by element.
    Statement s(db->db(), "SELECT ticket FROM trades WHERE account = ? AND closed = 0 ORDER BY ticket");
    s.Bind(1, int64_t(kAccount));
    while (s.Row()) tickets.push_back(int32_t(s.Int(0)));
  }
  ASSERT_EQ(tickets.size(), 2u);
  for (auto [ticket, points] : {std::pair(tickets[0], 20), std::pair(tickets[1], 45)}) {
    Session s;
    ASSERT_TRUE(s.Open(port()));
    ASSERT_EQ(link::SetTrailingStop(*s.channel, ticket, points), 0);
  }
  struct Case {
    const char* what;
    int32_t account;
    const char* password;
    std::vector<link::ListedTrail> expected;
  } cases[] = {
      {"its own", kAccount, kPassword, {{tickets[0], 20}, {tickets[1], 45}}},
      {"another account", kOther, "other1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    ASSERT_TRUE(s.Open(port(), c.account, c.password));
    // Starts with a made-up entry, so an account without trails passes only if the call really
    // empties the list.
    std::vector<link::ListedTrail> listed{{1, 1}};
    EXPECT_EQ(link::ListTrailingStops(*s.channel, listed), 0);
    EXPECT_EQ(listed, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, TradingTest, kBothBackends, BackendName);

}  // namespace
}  // namespace fw::server
