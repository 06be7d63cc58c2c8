// The dialog workers against scripted servers: one transaction each on a thread of its own,
// reported through the callback; and the trade dialogs' shared rules.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <condition_variable>
#include <future>

#include "LinkFixture.h"
#include "link/MessageBytes.h"
#include "link/Registration.h"
#include "link/ServerReplies.h"
#include "session/ClosedTradesLoader.h"
#include "session/LinkJob.h"
#include "session/NewsTextWorker.h"
#include "session/PasswordWorker.h"
#include "session/RegistrationWorker.h"
#include "session/TradeWorker.h"
#include "support/GatedResolver.h"

namespace fw::session::test {
namespace {

using core::TradeRecord;

// What a worker reported, read after it was joined.
template <class T>
class Reports {
 public:
  // Runs on the worker's thread through its report callback, while the test body reads on its own
  // thread, hence the lock.
  void Add(const T& v) {
    std::lock_guard<std::mutex> hold(mutex_);
    values_.push_back(v);
  }
  std::vector<T> All() const {
    // Returns a copy taken under the lock, so a caller can compare it while a later run adds more.
    std::lock_guard<std::mutex> hold(mutex_);
    return values_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<T> values_;  // guarded by mutex_
};

// Lets a server handler wait until the test releases it.
class Latch {
 public:
  // Opening is permanent: a Wait that begins after Open returns at once, so it does not matter
  // which side gets there first.
  void Open() {
    {
      // The flag changes under the mutex the waiter checks it with, so the wake-up cannot fall
      // between the waiter's check and its sleep.
      std::lock_guard<std::mutex> hold(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    // The wait is bounded and its outcome ignored: if a failed assertion leaves the test before
    // Open, the handler goes on after ten seconds instead of holding its thread forever.
    cv_.wait_for(hold, std::chrono::seconds(10), [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

class WorkersTest : public LinkFixture {};

// ---------------------------------------------------------------- name lookups

// A name server that never answers holds up neither the dialog's Cancel (Abort, then Join)
// nor the shutdown (Stop from the destructor): the worker gives the lookup up and ends.
TEST_F(WorkersTest, CancelAndShutdownEndAWorkerStuckInTheNameLookup) {
  UseServer(ClosedPort());
  // Replaces the host UseServer set with a name, so that connecting has to go through the resolver
  // before the port matters.
  settings_.Update([](core::ServerSettings& s) { s.SetHost("stuck.invalid"); });
  fw::test::GatedResolver resolver(htonl(INADDR_LOOPBACK));
  Reports<int> reports;
  auto worker =
      std::make_unique<PasswordWorker>(settings_, [&](link::Result result) { reports.Add(link::Code(result)); });

  ASSERT_TRUE(worker->Begin("old-pw", "new-pw"));
  // Waits until the lookup has really begun. An Abort sent earlier would test a worker that is not
  // yet stuck.
  ASSERT_TRUE(resolver.WaitForCalls(1));
  worker->Abort();
  // Join runs on a second thread so that this one can put a time limit on it.
  auto joined = std::async(std::launch::async, [&] { worker->Join(); });
  ASSERT_EQ(joined.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(worker->Result(), link::Result::NoConnection);

  // The same worker is begun again after its Abort, so an abort must end one run only and not mark
  // the worker as finished for good.
  ASSERT_TRUE(worker->Begin("old-pw", "new-pw"));
  ASSERT_TRUE(resolver.WaitForCalls(2));
  // This time nothing calls Abort: the destructor alone has to get the thread out of the lookup.
  auto destroyed = std::async(std::launch::async, [&] { worker.reset(); });
  ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // Both runs report, the second one even while its worker is being destroyed. The callback's
  // target is declared before the worker and so outlives it.
  EXPECT_EQ(reports.All(),
            (std::vector<int>{link::Code(link::Result::NoConnection), link::Code(link::Result::NoConnection)}));
  // One lookup for each Begin: a run that was given up does not try the name again.
  EXPECT_EQ(resolver.Calls(), 2);
}

// ---------------------------------------------------------------- trade worker

link::OrderRequest BuyOrder() {
  link::OrderRequest order;
  order.SetSymbol("EURUSD");
  // Volumes count hundredths of a lot, so this is 1.00 lot.
  order.SetVolume(100);
  order.SetType(0);
  return order;
}

TEST_F(WorkersTest, TradeWithoutServerIsNoConnection) {
  UseServer(ClosedPort());
  Reports<link::Result> reports;
  TradeWorker worker(
      settings_, [&](link::Result result) { reports.Add(result); }, &notices_);
  ASSERT_TRUE(worker.Begin(link::OpenOrderRequest{BuyOrder()}));
  worker.Join();
  EXPECT_EQ(worker.Result(), link::Result::NoConnection);
  EXPECT_EQ(reports.All(), std::vector<link::Result>{link::Result::NoConnection});
  // The number in the text is the result code in hexadecimal: NoConnection is 17, shown as 0x11.
  EXPECT_EQ(TradeErrorMessage(*worker.Result()), "No connection. (0x11)");
  EXPECT_TRUE(Events().empty()) << "no History reload when the connect failed";
}

TEST_F(WorkersTest, TradeWithRefusedLoginSendsNothingAndReturnsTheRefusal) {
  // 99 stands for "the handler has not finished yet", which keeps a count of 0 drained bytes
  // distinct from no count at all.
  std::atomic<size_t> afterLogin{99};
  FakeServer server([&](Peer& peer, int) {
    peer.AcceptLogin(6);
    afterLogin = peer.DrainUntilClosed();
  });
  UseServer(server.port());
  Reports<link::Result> reports;
  TradeWorker worker(
      settings_, [&](link::Result result) { reports.Add(result); }, &notices_);
  ASSERT_TRUE(worker.Begin(link::OpenOrderRequest{BuyOrder()}));
  worker.Join();
  EXPECT_EQ(worker.Result(), link::Result::InvalidAccount);
  EXPECT_EQ(TradeErrorMessage(link::Result::InvalidAccount), "Invalid login. (0x06)");
  EXPECT_EQ(reports.All(), std::vector<link::Result>{link::Result::InvalidAccount});
  // Join ends only the worker's side. The server's thread stores its count when it sees the
  // connection close, which may be later, so the test has to wait for it.
  ASSERT_TRUE(WaitUntil([&] { return afterLogin.load() != 99; }));
  EXPECT_EQ(afterLogin.load(), 0u) << "no trade request after a refused login";
  // Unlike a failed connect, a refused login still posts its notice: the server was reached,
  // although no trade was sent.
  EXPECT_EQ(Events(), std::vector<std::string>{"post 9"});
}

// Runs each kind of transaction through a connection of its own and checks three things: the one
// request the server read, the result reported, and the prices that came back with it.
TEST_F(WorkersTest, TradeTransactions) {
  const link::Requote kPrices{1.2345, 1.2347};
  struct Case {
    const char* name;
    TradeTransaction transaction;
    link::ClientRequest expectedRequest;
    link::PacketBuffer reply;
    link::Result result;
  };
  using R = link::Result;
  // For the two open orders the expected request is only a filler, since those are checked field
  // by field below. Reply codes become results directly: 24 is Requote and 19 is InvalidStops.
  const Case cases[] = {
      {"prices arrive", link::PricesRequest{"EURUSD", 150}, link::PricesRequest{"EURUSD", 150},
       link::BuildPricesReply(0, kPrices), R::Ok},
      {"order requoted", link::OpenOrderRequest{BuyOrder()}, link::PricesRequest{}, link::BuildOrderReply(24, kPrices),
       R::Requote},
      {"order done", link::OpenOrderRequest{BuyOrder()}, link::PricesRequest{}, link::BuildOrderReply(0, {}), R::Ok},
      {"delete", link::DeleteOrderRequest{77}, link::DeleteOrderRequest{77}, link::BuildResultReply(0), R::Ok},
      {"modify refused", link::ModifyOrderRequest{78, 1.1, 1.0, 1.2}, link::ModifyOrderRequest{78, 1.1, 1.0, 1.2},
       link::BuildResultReply(19), R::InvalidStops},
      {"close requoted", link::CloseOrderRequest{79, 1.3, 50}, link::CloseOrderRequest{79, 1.3, 50},
       link::BuildOrderReply(24, kPrices), R::Requote},
      {"close by", link::CloseByRequest{80, 81}, link::CloseByRequest{80, 81}, link::BuildResultReply(0), R::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestLog log;
    FakeServer server([&](Peer& peer, int) {
      if (!peer.AcceptLogin()) return;
      if (auto r = peer.Read()) {
        log.Add(*r);
        peer.Send(c.reply);
      }
      // Keeps the server's end open after the reply, so the connection ends from the worker's side
      // and not because the handler returned.
      peer.DrainUntilClosed();
    });
    UseServer(server.port());
    Reports<link::Result> reports;
    // With no notices target the run has nowhere to post, which is what the check after the loop
    // relies on.
    TradeWorker worker(
        settings_, [&](link::Result result) { reports.Add(result); }, nullptr);
    ASSERT_TRUE(worker.Begin(c.transaction));
    worker.Join();
    EXPECT_EQ(reports.All(), std::vector<link::Result>{c.result});
    const auto requests = log.All();
    // Has to stop the test on failure, because requests[0] is read next.
    ASSERT_EQ(requests.size(), 1u);
    // A sent order is judged by its checksum and symbol, not by comparing it whole with the
    // table's entry.
    if (std::holds_alternative<link::OpenOrderRequest>(c.transaction)) {
      auto* sent = std::get_if<link::OpenOrderRequest>(&requests[0]);
      ASSERT_TRUE(sent);
      EXPECT_TRUE(sent->checksumValid);
      EXPECT_EQ(sent->order.Symbol(), "EURUSD");
    } else {
      EXPECT_EQ(requests[0], c.expectedRequest);
    }
    if (std::holds_alternative<link::PricesRequest>(c.transaction)) {
      EXPECT_EQ(worker.RequestedPrices(), kPrices);
    }
    // Covers opening and closing alike: both can be requoted, and both leave the new prices in the
    // same place.
    if (c.result == link::Result::Requote) {
      EXPECT_EQ(worker.RequotePrices(), kPrices) << "the 16 requote bytes";
    }
    worker.Stop();  // the dialog's end closes the connection the run left open
  }
  EXPECT_TRUE(Events().empty()) << "New Order does not reload the History tab";
}

TEST_F(WorkersTest, SecondTransactionWhileOneRunsIsRefused) {
  Latch release;
  FakeServer server([&](Peer& peer, int) {
    if (!peer.AcceptLogin() || !peer.Read()) return;
    // The request has been read but not answered, so the worker stays in its receive while the
    // test tries a second Begin.
    release.Wait();
    peer.Send(link::BuildResultReply(0));
    peer.DrainUntilClosed();
  });
  UseServer(server.port());
  // Both the report callback and the notices may be null; the result is then read from the worker
  // after Join.
  TradeWorker worker(settings_, nullptr, nullptr);
  const TradeTransaction t = link::DeleteOrderRequest{5};
  ASSERT_TRUE(worker.Begin(t));
  // An empty optional means no result yet, so callers must check it before dereferencing.
  EXPECT_EQ(worker.Result(), std::nullopt) << "still running";
  EXPECT_FALSE(worker.Begin(t));
  // Must come before Join, which would otherwise wait for a reply that the latch is holding back.
  release.Open();
  worker.Join();
  EXPECT_EQ(worker.Result(), link::Result::Ok);
}

// Several codes share one text and only the number tells them apart: 12 and 24 both say "Price
// changed." but end in 0x0C and 0x18. A code without a text of its own, such as 40, falls back to
// "Operation failed."
TEST_F(WorkersTest, ResultTexts) {
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      {3, "Invalid price. (0x03)"},      {8, "Invalid price. (0x08)"},
      {6, "Invalid login. (0x06)"},      {7, "Timeout error (0x07)"},
      {9, "Market is closed. (0x09)"},   {10, "Trade is stopped. (0x0A)"},
      {11, "Not enough money. (0x0B)"},  {12, "Price changed. (0x0C)"},
      {24, "Price changed. (0x18)"},     {13, "Unable to quote - please try later. (0x0D)"},
      {14, "Aborted by broker. (0x0E)"}, {17, "No connection. (0x11)"},
      {19, "Invalid stops. (0x13)"},     {22, "Invalid volume. (0x16)"},
      {2, "Operation failed. (0x02)"},   {40, "Operation failed. (0x28)"},
  };
  for (const auto& c : cases) EXPECT_EQ(TradeErrorMessage(link::Result(c.code)), c.message) << c.code;
  // Success has an empty text, not a null pointer, so the result can be used as a string without a
  // check.
  EXPECT_STREQ(TradeResultText(link::Result::Ok), "");
  EXPECT_STREQ(TradeResultText(link::Result::OkNothing), "");
}

// A buy takes the ask and a sell the bid; an inverted symbol swaps the side, and so does closing.
// Two swaps cancel out: closing an inverted buy is back at the ask, 1.1003.
TEST_F(WorkersTest, RequotePriceRule) {
  const link::Requote requote{1.1000, 1.1003};
  struct Case {
    const char* name;
    core::TradeType type;
    int inverted;
    bool closing;
    double price;
  } cases[] = {
      {"buy takes the ask", core::TradeType::Buy, 0, false, 1.1003},
      {"sell takes the bid", core::TradeType::Sell, 0, false, 1.1000},
      {"inverted buy takes the bid", core::TradeType::Buy, 1, false, 1.1000},
      {"inverted sell takes the ask", core::TradeType::Sell, 1, false, 1.1003},
      {"closing a buy takes the bid", core::TradeType::Buy, 0, true, 1.1000},
      {"closing a sell takes the ask", core::TradeType::Sell, 0, true, 1.1003},
      {"closing an inverted buy takes the ask", core::TradeType::Buy, 1, true, 1.1003},
  };
  // Exact comparison of doubles works here because the price is picked from the requote and not
  // calculated.
  for (const auto& c : cases) EXPECT_EQ(RequotePrice(requote, c.type, c.inverted, c.closing), c.price) << c.name;

  using core::ExecutionMode;
  // A requote can be used only under instant execution and only when both prices are above zero;
  // one bad side, either bid or ask, is enough to reject it.
  EXPECT_TRUE(RequoteUsable(requote, ExecutionMode::Instant));
  EXPECT_FALSE(RequoteUsable(requote, ExecutionMode::Request)) << "request execution shows \"Price changed.\"";
  EXPECT_FALSE(RequoteUsable({0.0, 1.1}, ExecutionMode::Instant));
  EXPECT_FALSE(RequoteUsable({1.1, -1.0}, ExecutionMode::Instant));
}

TEST_F(WorkersTest, LotsToVolume) {
  EXPECT_EQ(LotsToVolume(0.29), 29);  // 28.999... + 0.5, where truncation would give 28
  EXPECT_EQ(LotsToVolume(1.0), 100);
  EXPECT_EQ(LotsToVolume(2.5), 250);
}

// ---------------------------------------------------------------- password change

TEST_F(WorkersTest, PasswordChange) {
  struct Case {
    const char* name;
    bool server;
    int loginAnswer;
    int changeAnswer;  // -1: no change request expected
    int result;
  } cases[] = {
      {"server unreachable", false, 0, -1, 17},
      {"old password refused", true, 6, -1, 6},
      {"changed", true, 0, 0, 0},
      {"change refused", true, 0, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RequestLog log;
    std::atomic<size_t> afterLogin{0};
    std::unique_ptr<FakeServer> server;
    if (c.server) {
      server = std::make_unique<FakeServer>([&](Peer& peer, int) {
        // The login is expected with the password handed to Begin, while the settings hold a
        // different one. A worker that logged in with the stored password would not match.
        if (!peer.AcceptLogin(c.loginAnswer, "old-pw")) return;
        // AcceptLogin's return value does not say whether the login was granted, so a refusal is
        // told apart by the answer the case asked for.
        if (c.loginAnswer != 0) {
          afterLogin = peer.DrainUntilClosed();
          return;
        }
        if (auto r = peer.Read()) {
          log.Add(*r);
          peer.Send(link::BuildResultReply(c.changeAnswer));
        }
        peer.DrainUntilClosed();
      });
    }
    UseServer(server ? server->port() : ClosedPort(), "stored-pw");
    Reports<int> reports;
    PasswordWorker worker(settings_, [&](link::Result result) { reports.Add(link::Code(result)); });
    // This worker starts out with Error as its result, where a running TradeWorker gives an empty
    // optional.
    EXPECT_EQ(worker.Result(), link::Result::Error) << "before the first attempt";
    ASSERT_TRUE(worker.Begin("old-pw", "new-pw"));
    worker.Join();
    EXPECT_EQ(worker.Result(), link::Result(c.result));
    EXPECT_EQ(reports.All(), std::vector<int>{c.result});
    if (c.changeAnswer >= 0) {
      EXPECT_EQ(log.Of<link::ChangePasswordRequest>(), std::vector<link::ChangePasswordRequest>{{"new-pw"}});
    } else {
      // Without a granted login no change request may go out, and so the new password never leaves
      // the terminal.
      EXPECT_TRUE(log.All().empty());
      EXPECT_EQ(afterLogin.load(), 0u);
    }
    EXPECT_EQ(settings_.Get().Password(), "stored-pw") << "the dialog stores the new password, not the worker";
  }
}

// ---------------------------------------------------------------- demo registration

link::RegistrationRecord Registration() {
  // No group is set here, yet the server side expects "demoforex" in the record it reads: that
  // value is filled in by default on the way.
  link::RegistrationDetails d;
  d.name = "Ada Tester";
  d.country = "Iceland";
  d.state = "North";
  d.city = "Reykjavik";
  d.zip = "101";
  d.address = "Main street 1";
  d.phone = "5550100";
  d.email = "ada@example.com";
  return link::BuildRegistrationRecord(d);
}

TEST_F(WorkersTest, RegistrationOpensAnAccount) {
  struct Case {
    int answer;
    int result;
  };
  // The server's answer is reported unchanged, so a refusal with 3 arrives as 3.
  for (const Case& c : {Case{0, 0}, Case{3, 3}}) {
    SCOPED_TRACE(c.answer);
    std::atomic<bool> read{false};
    FakeServer server([&](Peer& peer, int) {
      uint8_t command = 0;
      // Registration has no login before it: the first byte on the connection is the command
      // itself, read raw.
      if (!peer.channel().ReceiveRaw(&command, 1) || command != 0x01) return;
      auto record = link::ReadRegistration(peer.channel());
      if (!record) return;
      // Stored before the answer is sent. The worker cannot finish until the answer arrives, so
      // the value is settled when the test reads it after Join.
      read = record->Name() == "Ada Tester" && record->Group() == "demoforex";
      auto answer = link::BuildRegistrationAnswer(c.answer, 812345, "pw7");
      if (answer) peer.channel().SendRaw(answer->data(), long(answer->size()));
      peer.DrainUntilClosed();
    });
    UseServer(server.port(), "");
    Reports<int> reports;
    RegistrationWorker worker(settings_, [&](link::Result result) { reports.Add(link::Code(result)); });
    ASSERT_TRUE(worker.Begin(Registration()));
    worker.Join();
    EXPECT_EQ(reports.All(), std::vector<int>{c.result});
    // The account and password are sent with a refusal too, but only a successful run is checked
    // for having put them in the record.
    if (c.result == 0) {
      EXPECT_EQ(worker.Record().Account(), 812345);
      EXPECT_EQ(worker.Record().Password(), "pw7");
    }
    EXPECT_TRUE(read.load()) << "the record went out with ScrambleBlock and came back whole";
  }
}

TEST_F(WorkersTest, CancelledRegistrationEndsAtOnceAndReportsNothing) {
  std::atomic<bool> received{false};
  FakeServer server([&](Peer& peer, int) {
    uint8_t bytes[433];
    // Set only when all 433 bytes are in, so the cancel comes after that much of the request was
    // sent, with the worker left without an answer.
    if (peer.channel().ReceiveRaw(bytes, sizeof bytes)) received = true;
    peer.DrainUntilClosed();  // never answers
  });
  UseServer(server.port());
  // Long time-outs: only the cancel can end the receive quickly.
  link::TransportTimings slow = link::ServerConnection::DefaultTimings();
  slow.socketTimeout = std::chrono::seconds(5);
  // Set before the worker begins, so that its connection is made with the long time-out.
  link::ServerConnection::SetDefaultTimings(slow);
  Reports<int> reports;
  RegistrationWorker worker(settings_, [&](link::Result result) { reports.Add(link::Code(result)); });
  ASSERT_TRUE(worker.Begin(Registration()));
  ASSERT_TRUE(WaitUntil([&] { return received.load(); }));
  // The clock starts before Cancel and the limit is 4 seconds, below the 5-second socket time-out:
  // a worker that merely ran into the time-out would fail the check.
  const auto begin = std::chrono::steady_clock::now();
  worker.Cancel();
  worker.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
  // Cancel suppresses the report altogether, unlike the Abort in the name lookup test, after which
  // NoConnection is still reported.
  EXPECT_TRUE(reports.All().empty());
  EXPECT_EQ(worker.Result(), link::Result::Error);
}

// ---------------------------------------------------------------- closed trades

TradeRecord Closed(int type, int32_t openTime, int32_t closeTime, double profit, const std::string& symbol = "EURUSD",
                   double commission = 0, double swap = 0) {
  // The ticket is built from the times, so a list of tickets shows the order at a glance: closed
  // at 5 and opened at 2 gives 52, and a balance row with close time 0 and open time 7 gives 7.
  return fw::test::MakeClosedTrade(int32_t(closeTime * 10 + openTime), symbol, int16_t(type), openTime, closeTime,
                                   profit, commission, swap);
}

std::vector<int32_t> Tickets(const std::vector<TradeRecord>& records) {
  std::vector<int32_t> t;
  t.reserve(records.size());
  for (auto& r : records) t.push_back(r.I32(TradeRecord::kTicket));
  return t;
}

TEST_F(WorkersTest, ClosedTradesSortByCloseTimeOrBalanceOpenTimeKeepingEqualKeysInOrder) {
  // The sort keys are 10, 5, 5 and 7, the last being the open time of the type 6 row, which has no
  // close time. Sorted they give 5, 5, 7, 10, with ticket 52 still ahead of 53.
  std::vector<TradeRecord> records = {Closed(0, 1, 10, 0), Closed(1, 2, 5, 0), Closed(0, 3, 5, 0), Closed(6, 7, 0, 0)};
  SortClosedTrades(records);
  EXPECT_EQ(Tickets(records), (std::vector<int32_t>{52, 53, 7, 101}));
  // Two equal keys ahead of a smaller one: swapping the smallest to the front would put the
  // second of the equal pair before the first.
  std::vector<TradeRecord> swapped = {Closed(0, 1, 7, 0), Closed(1, 2, 7, 0), Closed(6, 3, 0, 0)};
  SortClosedTrades(swapped);
  EXPECT_EQ(Tickets(swapped), (std::vector<int32_t>{3, 71, 72}));
  std::vector<TradeRecord> none;
  SortClosedTrades(none);
  EXPECT_TRUE(none.empty());
}

TEST_F(WorkersTest, ClosedTradesTotals) {
  // Profit, commission and swap all count for trades: 100 - 5 - 1.5 - 20 = 73.5. Types 6 and 7
  // stay out of that sum and have totals of their own, 1000 and 500.
  const std::vector<TradeRecord> records = {Closed(0, 1, 2, 100.0, "EURUSD", -5.0, -1.5),
                                            Closed(3, 1, 2, 0.0, "EURUSD", 0.0, 0.0), Closed(6, 1, 0, 1000.0),
                                            Closed(7, 1, 0, 500.0), Closed(1, 1, 2, -20.0)};
  EXPECT_EQ(ComputeClosedTotals(records), (ClosedTotals{73.5, 1000.0, 500.0}));
}

TEST_F(WorkersTest, ClosedTradesLoader) {
  Latch release;
  RequestLog log;
  std::atomic<int> serving{0};
  FakeServer server([&](Peer& peer, int index) {
    if (!peer.AcceptLogin()) return;
    auto r = peer.Read();
    if (!r) return;
    log.Add(*r);
    if (index == 0) {
      // Signals that the first load has reached the server and is held there, so the second Load
      // below is certain to meet a running one.
      serving = 1;
      release.Wait();
      peer.Send(
          link::BuildClosedTradesReply(std::vector{Closed(0, 1, 10, 1.0, "EURUSD"), Closed(1, 2, 5, 2.0, "GBPUSD"),
                                                   Closed(0, 3, 5, 3.0), Closed(6, 7, 0, 4.0, "")}));
    } else {
      peer.Send(std::vector<uint8_t>{0, 0, 0, 0});  // no trades: the request fails
    }
    peer.DrainUntilClosed();
  });

  std::atomic<int> loaded{0};
  // No account: nothing is loaded, nothing reported.
  UseServer(server.port(), "");
  ClosedTradesLoader loader(settings_, [&] { ++loaded; });
  // Load returns true although nothing will be fetched: it tells that a run was started, not that
  // records will come.
  ASSERT_TRUE(loader.Load(ClosedTradesLoader::kKeepPeriod));
  loader.Join();
  EXPECT_EQ(loaded.load(), 0);
  // The missing account is noticed before connecting, so the server never sees this load and the
  // next one is still its connection 0.
  EXPECT_EQ(server.Connections(), 0);

  UseServer(server.port());
  ASSERT_TRUE(loader.Load(2));
  ASSERT_TRUE(WaitUntil([&] { return serving.load() == 1; }));
  EXPECT_FALSE(loader.Load(4)) << "a load while one runs is dropped";
  EXPECT_EQ(loader.Period(), 2) << "and keeps the period";
  release.Open();
  loader.Join();
  EXPECT_EQ(loaded.load(), 1);
  EXPECT_EQ(log.Of<link::ClosedTradesRequest>(), (std::vector<link::ClosedTradesRequest>{{2, 0}}));
  auto records = loader.Records();
  ASSERT_EQ(records.size(), 4u);
  // The records are sorted before they are handed out, in the same order as in the sort test
  // above.
  EXPECT_EQ(Tickets(records), (std::vector<int32_t>{52, 53, 7, 101}));
  // The first record is ticket 52, sent as "GBPUSD": symbols arrive here in lower case.
  EXPECT_EQ(records[0].Text(TradeRecord::kSymbol, 8), "gbpusd");
  // The three trades add up to 1 + 2 + 3 = 6, and the type 6 row gives the 4.
  EXPECT_EQ(loader.Totals(), (ClosedTotals{6.0, 4.0, 0.0}));

  ASSERT_TRUE(loader.Load(ClosedTradesLoader::kKeepPeriod));
  loader.Join();
  // A failed request is reported as well, so whoever shows the list learns that it is now empty.
  EXPECT_EQ(loaded.load(), 2);
  EXPECT_EQ(loader.Count(), 0) << "a failed request empties the list";
  // The period sent is still 2: neither the dropped Load(4) nor the keep-period value replaced it.
  EXPECT_EQ(log.Of<link::ClosedTradesRequest>().back(), (link::ClosedTradesRequest{2, 0}));
}

// ---------------------------------------------------------------- news text

TEST_F(WorkersTest, NewsText) {
  struct Case {
    const char* name;
    int login;
    std::optional<link::PacketBuffer> reply;
    NewsText expected;
  };
  // Line ends become CR LF for display. An empty text and a refusal both end as "No data", while a
  // refused login gives NotLoaded with no text, so the two failures stay distinguishable.
  const Case cases[] = {
      {"text with Unix line ends",
       0,
       link::BuildNewsBodyReply(0, "Rates\nsteady\n"),
       {NewsText::Loaded, "Rates\r\nsteady\r\n"}},
      {"empty text", 0, link::BuildNewsBodyReply(0, ""), {NewsText::NoData, "No data"}},
      {"refused", 0, link::BuildNewsBodyReply(1, ""), {NewsText::NoData, "No data"}},
      {"login refused", 6, std::nullopt, {NewsText::NotLoaded, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestLog log;
    FakeServer server([&](Peer& peer, int) {
      // The handler leaves before using the reply when the login is refused, which is why that
      // case can have none.
      if (!peer.AcceptLogin(c.login) || c.login != 0) return;
      if (auto r = peer.Read()) {
        log.Add(*r);
        peer.Send(c.reply);
      }
      peer.DrainUntilClosed();
    });
    UseServer(server.port());
    Reports<NewsText> reports;
    NewsTextWorker worker(settings_, [&](const NewsText& t) { reports.Add(t); });
    ASSERT_TRUE(worker.Begin(4242));
    worker.Join();
    EXPECT_EQ(reports.All(), std::vector<NewsText>{c.expected});
    EXPECT_EQ(worker.Text(), c.expected);
    if (c.login == 0) {
      EXPECT_EQ(log.All(), std::vector<link::ClientRequest>{link::NewsBodyRequest{4242}});
    }
  }
}

// ---------------------------------------------------------------- the job shape

// The connect-and-login step every job shares: no server, a refusal (the connection closed) and
// an acceptance (left open for the request that follows).
TEST_F(WorkersTest, OpenSessionGivesNoConnectionTheRefusalOrAnOpenSession) {
  struct Case {
    const char* what;
    int loginAnswer;  // -1: no server at all
    int expected;
    bool open;
  };
  const Case cases[] = {
      {"no server", -1, 17, false},
      {"wrong password", 6, 6, false},
      {"account disabled", 5, 5, false},
      {"accepted", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<FakeServer> server;
    if (c.loginAnswer >= 0) {
      server = std::make_unique<FakeServer>([&](Peer& peer, int) {
        peer.AcceptLogin(c.loginAnswer);
        // The server does not hang up after a refusal, so a connection found closed below was
        // closed by OpenSession itself.
        peer.DrainUntilClosed();
      });
      UseServer(server->port());
    } else {
      UseServer(ClosedPort());
    }
    link::ServerConnection connection;
    EXPECT_EQ(link::Code(OpenSession(connection, settings_.Get())), c.expected);
    EXPECT_EQ(connection.IsOpen(), c.open);
    // Ends the handler's drain in the accepted case, where the session is still open.
    connection.Close();
  }
}

// A job's value reaches its report and stays readable; a second Begin while one runs is
// refused; the owner's Stop ends a body blocked on a silent server.
TEST_F(WorkersTest, LinkJobReportsItsValueRefusesASecondBeginAndStopsABlockedBody) {
  Latch answer;
  FakeServer server([&](Peer& peer, int index) {
    // Waits before even reading the login, so the second body blocks inside OpenSession. By the
    // time it is released the terminal has gone, and AcceptLogin is expected to fail.
    if (index == 1) answer.Wait();  // the second connection hears nothing until released
    if (index == 1 && !peer.AcceptLogin()) return;
    if (index == 0) peer.AcceptLogin();
    peer.DrainUntilClosed();
  });
  UseServer(server.port());
  Reports<std::string> reports;
  // "none" is what Result gives until a first body has finished.
  auto job = std::make_unique<LinkJob<std::string>>([&](const std::string& v) { reports.Add(v); }, "none");
  EXPECT_EQ(job->Result(), "none");
  // The job lends its own connection to the body, which is how Stop can break into a call blocked
  // on it. The body's return value becomes the result and the report.
  auto body = [this](link::ServerConnection& connection) {
    const int login = link::Code(OpenSession(connection, settings_.Get()));
    connection.Close();
    return "login " + std::to_string(login);
  };
  ASSERT_TRUE(job->Begin(body));
  job->Join();
  EXPECT_EQ(job->Result(), "login 0");
  EXPECT_EQ(reports.All(), std::vector<std::string>{"login 0"});

  ASSERT_TRUE(job->Begin(body));
  EXPECT_TRUE(job->Running());
  EXPECT_FALSE(job->Begin(body)) << "a second body while one runs";
  job.reset();  // Stop: the blocked login is woken and the thread joined
  // Only after the reset: released earlier, the server could answer and the login succeed. Opening
  // it now lets the handler finish without waiting out the latch's ten seconds.
  answer.Open();
  // A stopped body still returns and reports, so there are two entries. Which failure code the
  // second one carries is left open.
  ASSERT_EQ(reports.All().size(), 2u);
  EXPECT_NE(reports.All()[1], "login 0") << "the stopped login did not succeed";
}

}  // namespace
}  // namespace fw::session::test
