// The session thread against scripted loopback servers: states, notification codes, pauses,
// sounds and journal lines in their order; the pushes reaching their stores; bad input.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include "LinkFixture.h"
#include "core/Journal.h"
#include "core/Notify.h"
#include "link/MessageBytes.h"
#include "link/ResultCodes.h"
#include "link/ServerReplies.h"
#include "session/HistoryDownloadThread.h"
#include "session/LinkThreads.h"
#include "session/SessionThread.h"
#include "support/GatedResolver.h"

namespace fw::session::test {
namespace {

using Strings = std::vector<std::string>;

class SessionThreadTest : public LinkFixture {
 protected:
  // The running thread's pauses call stateSource_, which reads session_, so the thread has to end
  // before session_ is destroyed.
  ~SessionThreadTest() override {
    if (session_) session_->Stop();
  }

  SessionThread& Start() { return Start(Timings()); }
  // Starting again replaces session_, and the old object goes only once the new one is built.
  // Tests that loop over cases therefore stop the old thread first.
  SessionThread& Start(ThreadTimings timings, TradeEventHook tradeEvents = {}) {
    session_ = std::make_unique<SessionThread>(
        SessionStores{settings_, securities_, history_, trades_, accounts_, mail_, news_, notices_}, std::move(timings),
        [this](int event) { Record("sound " + std::to_string(event)); }, std::move(tradeEvents));
    // Set once session_ exists and before the thread runs, since Record calls it from that thread
    // without a lock.
    stateSource_ = [this] { return int(session_->State()); };
    EXPECT_TRUE(session_->Start());
    return *session_;
  }

  std::vector<std::string> WatchNames() {
    std::vector<std::string> names;
    for (int i = 0; i < securities_.EntryCount(); ++i) {
      market::MarketWatchEntry e;
      securities_.EntryAt(i, e);
      names.push_back(e.Symbol());
    }
    return names;
  }

  std::unique_ptr<SessionThread> session_;
};

// A list shorter than n is returned whole, so a missing event shows up as a failed comparison, not
// as a read past the end.
Strings Prefix(const Strings& all, size_t n) {
  return Strings(all.begin(), all.begin() + long(std::min(n, all.size())));
}

Strings Repeat(const Strings& part, int times) {
  Strings out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// One failed attempt: the post, then five pauses of a second. The number in brackets is the
// connection state at that moment, here 2 for a failed connect.
const Strings kFailedConnect = {"post 7 [2]",     "sleep 1000 [2]", "sleep 1000 [2]",
                                "sleep 1000 [2]", "sleep 1000 [2]", "sleep 1000 [2]"};
// The state turns from 0 to 1 between the two code 7 posts, and the rest of the sequence runs
// connected. Code 1 belongs to a newly received symbol table; a server that answers "keep yours"
// causes none.
const Strings kGoodLogin = {"post 7 [0]", "post 7 [1]", "sound 0 [1]", "post 1 [1]",
                            "post 8 [1]", "post 3 [1]", "post 9 [1]",  "post 6 [1]"};

// With an empty password the thread only polls every 500 ms and stays in state 0. The server is
// there just to count connections.
TEST_F(SessionThreadTest, WithoutPasswordThePollTouchesNoNetwork) {
  FakeServer server(nullptr);
  UseServer(server.port(), "");
  Start();
  ASSERT_TRUE(WaitForEvent("sleep 500 [0]", 3));
  session_->Stop();
  EXPECT_EQ(Prefix(Events(), 3), Repeat({"sleep 500 [0]"}, 3));
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(SessionThreadTest, FailedConnectCyclesWithFiveOneSecondPauses) {
  UseServer(ClosedPort());
  Start();
  // The fourth failure proves that three full cycles, 3 x 6 = 18 events, are already recorded.
  ASSERT_TRUE(WaitForEvent("post 7 [2]", 4));
  session_->Stop();
  EXPECT_EQ(Prefix(Events(), 18), Repeat(kFailedConnect, 3));
  const SessionStatus status = session_->Status();
  EXPECT_TRUE(status.connectFailed);
  // No login answer was ever received, so the code stays at -1 and the status counts as
  // unreachable, not as refused.
  EXPECT_EQ(status.loginCode, -1);
  EXPECT_FALSE(LoginRefused(status));
  EXPECT_EQ(DisconnectReason(status), "server not reached");
  for (auto& [level, text] : JournalLines()) EXPECT_EQ(text.rfind("login", 0), std::string::npos) << text;
}

TEST_F(SessionThreadTest, GoodLoginFetchesSymbolsAndAccountThenSubscribesAndPings) {
  RequestLog log;
  link::SymbolsRequest seen;
  // Filled with a value other than zero, so the zero digest checked below must have come out of
  // the request.
  seen.digest.fill(0xEE);
  FakeServer server([&](Peer& peer, int) {
    if (!ServeLogin(peer, std::vector{Symbol("EURUSD", 1), Symbol("GBPUSD", 2), Symbol("XAUUSD", 3, 2)}, &seen)) return;
    ServeUntilClosed(peer, log);
  });
  UseServer(server.port());
  Start();
  // The ping is the last step of the sequence under test; once the server has it, everything
  // before it has happened.
  ASSERT_TRUE(WaitUntil([&] { return !log.Of<link::PingRequest>().empty(); }));
  EXPECT_EQ(session_->State(), ConnectionState::Connected);
  EXPECT_EQ(session_->Status().loginCode, 0);
  EXPECT_FALSE(LoginRefused(session_->Status()));
  EXPECT_EQ(DisconnectReason(session_->Status()), "");
  session_->Stop();

  EXPECT_EQ(Prefix(EventsWithoutIdle(), kGoodLogin.size()), kGoodLogin);
  EXPECT_TRUE(JournalHas(core::Info, "login: 0"));
  EXPECT_EQ(seen.digest, link::SymbolsRequest{}.digest) << "no stored table: 16 zero bytes";
  EXPECT_EQ(securities_.SymbolCount(), 3);

  // The defaults that the table offers, in the order they are tried; subscribed right away.
  EXPECT_EQ(WatchNames(), (Strings{"GBPUSD", "EURUSD"}));
  auto requests = log.All();
  ASSERT_GE(requests.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<link::SubscriptionRequest>(requests[0]));
  // The subscription follows the watch list: GBPUSD has index 2 and EURUSD index 1. XAUUSD is
  // offered but is not a default, so its index 3 is absent.
  EXPECT_EQ(std::get<link::SubscriptionRequest>(requests[0]).symbolIndexes, (std::vector<int16_t>{2, 1}));
  EXPECT_TRUE(std::holds_alternative<link::PingRequest>(requests[1]));

  core::AccountRecord account;
  trades_.GetAccount(account);
  // TestAccount sets no login number, so this one was filled in on the way to the trade table.
  EXPECT_EQ(account.I32(core::AccountRecord::kLogin), kAccount);
  EXPECT_EQ(account.F64(core::AccountRecord::kBalance), 10000.0);
  core::AccountEntry entry;
  ASSERT_TRUE(accounts_.AccountByNumber(kAccount, entry));
  EXPECT_EQ(entry.password, kPassword);
  EXPECT_EQ(entry.server, "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(entry.name, "Ada Tester");
}

// The defaults are USDCHF, GBPUSD, USDJPY and EURUSD. Those the server does not offer are skipped
// and the others keep that order, as in the second case with USDJPY and EURUSD.
TEST_F(SessionThreadTest, DefaultSymbolsOnlyWhenOfferedAndOnlyIntoAnEmptyList) {
  struct Case {
    const char* name;
    std::vector<core::SymbolRecord> offered;
    Strings shownBefore;
    Strings expected;
  };
  const Case cases[] = {
      {"none of the four", {Symbol("AUDUSD", 1), Symbol("XAUUSD", 2)}, {}, {}},
      {"some of the four",
       {Symbol("EURUSD", 1), Symbol("AUDUSD", 2), Symbol("USDJPY", 3, 2)},
       {},
       {"USDJPY", "EURUSD"}},
      {"all four",
       {Symbol("EURUSD", 1), Symbol("USDJPY", 2), Symbol("GBPUSD", 3), Symbol("USDCHF", 4)},
       {},
       {"USDCHF", "GBPUSD", "USDJPY", "EURUSD"}},
      {"list not empty", {Symbol("EURUSD", 1), Symbol("AUDUSD", 2)}, {"AUDUSD"}, {"AUDUSD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one securities table, so the watch list of the previous case has to be
    // emptied first, or no defaults would be added.
    securities_.HideAll();
    securities_.ReplaceSymbols(c.offered);
    for (auto& s : c.shownBefore) securities_.ShowSymbol(s);
    RequestLog log;
    FakeServer server([&](Peer& peer, int) {
      if (ServeLogin(peer, c.offered)) ServeUntilClosed(peer, log);
    });
    UseServer(server.port());
    Start();
    // Waiting for the ping works for the empty list too, where there is no symbol to wait for.
    ASSERT_TRUE(WaitUntil([&] { return !log.Of<link::PingRequest>().empty(); }));
    session_->Stop();
    EXPECT_EQ(WatchNames(), c.expected);
  }
}

// Each login answer leads to its own state and pause. Answers 5 and 6 clear the password and go
// straight to the 500 ms poll, 4 and 15 first pause for five seconds, and 3 goes to the poll with
// the password kept.
TEST_F(SessionThreadTest, RefusedLogins) {
  struct Case {
    int code;
    Strings events;  // from the login on, until the thread holds
    bool passwordCleared;
  };
  const Case cases[] = {
      {3, {"post 7 [0]", "sleep 500 [2]"}, false},
      {4, {"post 7 [0]", "sleep 5000 [6]", "sleep 500 [6]"}, false},
      {5, {"post 7 [0]", "sleep 500 [3]"}, true},
      {6, {"post 7 [0]", "sleep 500 [4]"}, true},
      {15, {"post 7 [0]", "sleep 5000 [5]", "sleep 500 [5]"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("login answer " + std::to_string(c.code));
    FakeServer server([&](Peer& peer, int) { peer.AcceptLogin(c.code); });
    // Also puts back the host and the password that the previous case may have emptied.
    UseServer(server.port());
    // Where the password survives, an empty host holds the thread instead, so that the state the
    // refusal left can be seen in the next pause.
    hook_ = [this, &c](const std::string& e) {
      // "post 7 [0]" comes when the connection is already made, so emptying the host here does not
      // disturb this login, only the next attempt.
      if (c.passwordCleared || e != "post 7 [0]") return;
      core::ServerSettings s = settings_.Get();
      s.SetHost("");
      settings_.Set(s);
    };
    const size_t before = Events().size();
    Start();
    // Two events more than expected: the compared part is then complete, and the thread has had
    // further passes in which a second connection would have shown.
    ASSERT_TRUE(WaitUntil([&] { return Events().size() >= before + c.events.size() + 2; }));
    session_->Stop();
    hook_ = nullptr;

    Strings events = Events();
    // Drops what earlier cases recorded, as the event list is never cleared.
    events.erase(events.begin(), events.begin() + long(before));
    EXPECT_EQ(Prefix(events, c.events.size()), c.events);
    EXPECT_EQ(server.Connections(), 1) << "no further attempt while the thread holds";
    EXPECT_TRUE(JournalHas(core::Info, "login: " + std::to_string(c.code)));
    EXPECT_EQ(settings_.Get().Password().empty(), c.passwordCleared);
    // The refusal stays readable with its code, for the main window's strip.
    const SessionStatus status = session_->Status();
    EXPECT_EQ(status.loginCode, c.code);
    EXPECT_FALSE(status.connectFailed);
    EXPECT_TRUE(LoginRefused(status));
    EXPECT_EQ(DisconnectReason(status), link::ResultText(c.code));
    EXPECT_GT(status.since, 0);
  }
}

// The end of the session itself adds no event. The sound comes after the complete first cycle of
// failures, and the two cycles after it have none.
TEST_F(SessionThreadTest, DisconnectSoundPlaysOnceAfterTheFirstFailureThatFollowsASession) {
  FakeServer server([](Peer& peer, int) { ServeLogin(peer, std::nullopt); }, 1);
  UseServer(server.port());
  Start();
  // By the fourth failed post three cycles are complete, which covers all the events compared
  // below: 7 of the login, 18 of the cycles and one sound.
  ASSERT_TRUE(WaitForEvent("post 7 [2]", 4));
  session_->Stop();

  Strings expected = kGoodLogin;
  expected.erase(expected.begin() + 3);  // the server kept the stored table: no code 1
  Strings after = kFailedConnect;
  after.push_back("sound 1 [2]");
  after.insert(after.end(), kFailedConnect.begin(), kFailedConnect.end());
  after.insert(after.end(), kFailedConnect.begin(), kFailedConnect.end());
  expected.insert(expected.end(), after.begin(), after.end());
  EXPECT_EQ(Prefix(EventsWithoutIdle(), expected.size()), expected);
}

TEST_F(SessionThreadTest, FirstPingAtOnceNextAfter121Seconds) {
  RequestLog log;
  FakeServer server([&](Peer& peer, int index) {
    if (index == 0 && ServeLogin(peer, std::nullopt)) ServeUntilClosed(peer, log);
  });
  UseServer(server.port());
  Start();
  // Three pings received mean that both intervals of 121 s have passed on the fake clock, so the
  // marks reach beyond second 242.
  ASSERT_TRUE(WaitUntil([&] { return log.Of<link::PingRequest>().size() >= 3; }));
  session_->Stop();

  // The fake clock moves only in pauses; each mark is taken after that pass's ping decision, so
  // the bytes sent change by exactly one (the ping) at the first mark 121 s after the last ping.
  const auto marks = Marks();
  // The first mark is taken after the first ping went out, so its byte count already includes that
  // ping and serves as the base.
  ASSERT_FALSE(marks.empty());
  const int64_t firstPing = marks.front().ms / 1000;
  EXPECT_EQ(firstPing, kStartSeconds) << "the first ping leaves right after login";
  const uint32_t base = marks.front().bytesSent;
  for (const auto& m : marks) {
    const int64_t s = m.ms / 1000;
    // Up to second 120 the count stays at the base, from 121 to 241 it is one higher, and the
    // first mark at 242 or later has to show two. The loop ends there.
    if (s < firstPing + 121) {
      ASSERT_EQ(m.bytesSent, base) << "at second " << s - firstPing;
    } else if (s < firstPing + 242) {
      ASSERT_EQ(m.bytesSent, base + 1) << "at second " << s - firstPing;
    } else {
      ASSERT_EQ(m.bytesSent, base + 2) << "at second " << s - firstPing;
      break;
    }
  }
}

// An unknown byte gives no length to skip by, so the link is dropped and made again. The journal
// shows the byte as two hex digits, 0x0E as "0E".
TEST_F(SessionThreadTest, UnknownMessageByteIsJournalledAndReconnects) {
  struct Case {
    uint8_t byte;
    const char* line;
  };
  for (const Case& c : {Case{0x0E, "Unknown command 0E"}, Case{0xC8, "Unknown command C8"}}) {
    SCOPED_TRACE(c.line);
    FakeServer server([&](Peer& peer, int index) {
      if (!ServeLogin(peer, std::nullopt)) return;
      // Only the first connection gets the byte; the second is served normally, so the session can
      // come back to Connected.
      if (index == 0) peer.Send(std::vector<uint8_t>{c.byte});
      peer.DrainUntilClosed();
    });
    UseServer(server.port());
    Start();
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(WaitUntil([&] { return session_->State() == ConnectionState::Connected; }));
    session_->Stop();
    EXPECT_TRUE(JournalHas(core::Error, c.line));
  }
}

TEST_F(SessionThreadTest, PushesReachTheirStores) {
  const int32_t kTime = 1700000100;
  FakeServer server([&](Peer& peer, int) {
    if (!ServeLogin(peer, std::vector{Symbol("EURUSD", 1), Symbol("GBPUSD", 2)})) return;
    // Both requests are read before anything is pushed, so the events of the pushes come after
    // those of the login.
    peer.Read();  // subscription
    peer.Read();  // ping
    core::QuoteRecord quote{1, kTime, 1.1012f, 1.1014f, 1.1050f, 1.0990f};
    core::TickRecord tick{2, kTime + 1, 1.2501f, 1.2504f};
    auto trade = fw::test::MakeTrade(900, "EURUSD", 0, 100, 1.1000);
    peer.Send(link::BuildQuotePush(std::vector{quote}));
    peer.Send(link::BuildTickPush(std::vector{tick}));
    peer.Send(link::BuildAccountPush(9000.0, 50.0, 110.0, std::vector{trade}));
    peer.Send(link::BuildMailPush(MailBlock(kTime, "Desk", 31, "Welcome", "Hello there")));
    peer.Send(link::BuildNewsPush(77, "12.01.2005 14:30", "Rates steady"));
    peer.DrainUntilClosed();
  });
  UseServer(server.port());
  Start();
  // The news is pushed last and its sound is its last event, so by then the four pushes before it
  // have been handled.
  ASSERT_TRUE(WaitForEvent("sound 5 [1]"));
  session_->Stop();

  Strings events = EventsWithoutIdle();
  // In order: the quote and the tick with code 3 each, the account with 8, the mail with 10, and
  // the news with 11 and its sound.
  const Strings pushes = {"post 3 [1]", "post 3 [1]", "post 8 [1]", "post 10 [1]", "post 11 [1]", "sound 5 [1]"};
  ASSERT_GE(events.size(), kGoodLogin.size() + pushes.size());
  EXPECT_EQ(Strings(events.begin() + long(kGoodLogin.size()), events.begin() + long(kGoodLogin.size() + pushes.size())),
            pushes);

  market::MarketWatchEntry eur, gbp;
  ASSERT_TRUE(securities_.FindEntry("EURUSD", eur));
  ASSERT_TRUE(securities_.FindEntry("GBPUSD", gbp));
  // The float 1.1012f widened to double is not 1.1012, so this equality holds only if the price
  // was rounded on its way in. The bid comes from the quote push, the ask below from the tick
  // push.
  EXPECT_DOUBLE_EQ(eur.bid, 1.1012);
  EXPECT_DOUBLE_EQ(gbp.ask, 1.2504);
  ASSERT_EQ(trades_.TradeCount(), 1);
  core::AccountRecord account;
  trades_.GetAccount(account);
  EXPECT_EQ(account.F64(core::AccountRecord::kBalance), 9000.0);
  auto mails = mail_.LoadHeaders();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].subject, "Welcome");
  // Stored as the mail of the account that logged in.
  EXPECT_EQ(mail_.Account(), kAccount);
  EXPECT_TRUE(
      std::filesystem::exists(mail_.Folder() / (std::to_string(kAccount) + "_" + std::to_string(kTime) + ".31")));
  core::NewsRecord news;
  ASSERT_TRUE(news_.FindNews(1, news));
  EXPECT_EQ(news.NewsId(), 77);
  EXPECT_EQ(news.Subject(), "Rates steady");
}

// A position that leaves the list and the tick that reached its stop after it, and a pending order
// that comes back as a position: each one event, handed over after its push.
TEST_F(SessionThreadTest, ExecutedStopsAndFilledOrdersAreFoundInThePushes) {
  const int32_t kTime = 1700000100;
  using T = core::TradeRecord;
  // A buy with its stop at 1.1000 and a close price of 1.1030, so at the first push the stop has
  // not been reached.
  T buy = fw::test::MakeTrade(900, "EURUSD", 0, 100, 1.1040);
  buy.SetF64(T::kStopLoss, 1.1000);
  buy.SetF64(T::kClosePrice, 1.1030);
  T limit = fw::test::MakeTrade(901, "EURUSD", 2, 50, 1.1020);
  // The same order number with type 0 in place of 2: this is how a filled buy limit comes back in
  // the account's list.
  T filled = limit;
  filled.SetI16(T::kType, 0);
  FakeServer server([&](Peer& peer, int) {
    if (!ServeLogin(peer, std::vector{Symbol("EURUSD", 1)})) return;
    peer.Read();  // subscription
    peer.Read();  // ping
    // Gives the list that later ones are compared with; it causes no event itself.
    peer.Send(link::BuildAccountPush(9000.0, 0, 0, std::vector{buy, limit}));
    // The server's order: the account as the prices left it, then those prices.
    peer.Send(link::BuildAccountPush(9000.0, 0, 0, std::vector{filled}));
    // Trade 900 is already gone from the list when this bid of 1.0998, below its stop of 1.1000,
    // arrives. The reason for its closing is thus known only after the push that dropped it.
    peer.Send(link::BuildTickPush(std::vector{core::TickRecord{1, kTime, 1.0998f, 1.1000f}}));
    // The same list and another price below the stop: neither event may be reported a second time,
    // so the count below stays at two.
    peer.Send(link::BuildAccountPush(9000.0, 0, 0, std::vector{filled}));
    peer.Send(link::BuildTickPush(std::vector{core::TickRecord{1, kTime + 1, 1.0997f, 1.0999f}}));
    // Serves as an end mark: its sound tells the test that all pushes before it were processed.
    peer.Send(link::BuildNewsPush(78, "12.01.2005 14:30", "end"));
    peer.DrainUntilClosed();
  });
  // The handler runs while the session is live, so its list is locked against the test's own
  // thread.
  std::mutex mutex;
  std::vector<trading::TradeEvent> got;
  UseServer(server.port());
  Start(Timings(), [&](const std::vector<trading::TradeEvent>& events) {
    std::lock_guard lock(mutex);
    for (const auto& e : events) got.push_back(e);
  });
  ASSERT_TRUE(WaitForEvent("sound 5 [1]"));
  session_->Stop();

  std::lock_guard lock(mutex);
  ASSERT_EQ(got.size(), 2u);
  // Volumes are in hundredths, so 50 reads as 0.50 and 100 as 1.00. The prices are the order's own
  // 1.1020 and the stop level 1.1000, not those of the tick.
  EXPECT_EQ(trading::TradeEventText(got[0]), "Order filled: #901 buy limit 0.50 EURUSD at 1.1020");
  EXPECT_EQ(trading::TradeEventText(got[1]), "Stop loss: #900 buy 1.00 EURUSD at 1.1000");
}

// The feed waits on the socket, not in a sleep: with an idle pause of ten minutes, a tick pushed
// while the loop waits still arrives at once, and Stop ends the wait.
TEST_F(SessionThreadTest, ATickPushedDuringTheIdlePauseIsReadAtOnce) {
  // A handshake in two steps: the server reports that the ping has arrived, then holds the tick
  // back until the test lets it go.
  std::atomic<bool> pinged{false}, push{false};
  FakeServer server([&](Peer& peer, int) {
    if (!ServeLogin(peer, std::vector{Symbol("EURUSD", 1)})) return;
    peer.Read();  // subscription
    peer.Read();  // ping: the loop has nothing more to send for 121 s and goes into its wait
    pinged = true;
    WaitUntil([&] { return push.load(); });
    peer.Send(link::BuildTickPush(std::vector{core::TickRecord{1, 1700000100, 1.2501f, 1.2504f}}));
    peer.DrainUntilClosed();
  });
  UseServer(server.port());
  ThreadTimings timings;
  // Only the fixture's pauses move that clock and none of them is used here, so it stands still
  // and no second ping can end the wait early.
  timings.now = Timings().now;  // real waits, the fixture's clock
  timings.feedIdle = std::chrono::minutes(10);
  Start(timings);
  ASSERT_TRUE(WaitUntil([&] { return pinged.load(); }));
  push = true;
  ASSERT_TRUE(WaitUntil(
      [&] {
        market::MarketWatchEntry eur;
        return securities_.FindEntry("EURUSD", eur) && eur.ask > 1.25;
      },
      30));
  session_->Stop();
  EXPECT_FALSE(session_->Running());
}

// Options "OK" between the thread reading the settings and its connect: the connect forgets the
// abort, yet the session must still move to the new server.
TEST_F(SessionThreadTest, AReconnectAskedForJustBeforeTheConnectIsNotForgotten) {
  FakeServer oldServer([&](Peer& peer, int) {
    if (ServeLogin(peer, std::nullopt)) peer.DrainUntilClosed();
  });
  FakeServer newServer([&](Peer& peer, int) {
    if (ServeLogin(peer, std::nullopt)) peer.DrainUntilClosed();
  });
  UseServer(oldServer.port());
  ThreadTimings timings = Timings();
  std::atomic<int> connects{0};
  // Acts on the first connect only, after the thread has read the old server's address; the
  // connect that follows the reconnect passes through unchanged.
  timings.beforeConnect = [&] {
    if (connects++ != 0) return;
    UseServer(newServer.port());
    session_->ReconnectNow();
  };
  Start(timings);
  ASSERT_TRUE(newServer.WaitForConnections(1));
  ASSERT_TRUE(WaitUntil([&] { return session_->State() == ConnectionState::Connected; }));
  session_->Stop();
  // Zero or one, depending on whether the abort came before the old server took the connection. A
  // second one would mean that the request was lost.
  EXPECT_LE(oldServer.Connections(), 1);
}

// Each case spoils the first connection only. The feed has to give it up and log in again, which a
// second "post 7 [1]" shows.
TEST_F(SessionThreadTest, BadInputEndsTheFeedAndReconnects) {
  using Bytes = std::vector<uint8_t>;
  struct Case {
    const char* name;
    Bytes push;  // after the login; then the server closes
    bool closeAfter;
  };
  Bytes news256 = {link::msg::kPushNews, 77, 0, 0, 0};
  news256.resize(news256.size() + 20, 'x');
  news256.push_back(0x00);
  news256.push_back(0x01);  // subject length 256
  // The mail length bytes 0x70 0x11 0x01 0x00 read low byte first as 70000, and the pair of 0xFF
  // as a trade count of -1. The short tick packet comes twice: once the closing server ends the
  // read, once only the client's own time-out can.
  const Case cases[] = {
      {"news subject of 256 bytes", news256, false},
      {"mail block larger than a mail", {link::msg::kPushMail, 0x70, 0x11, 0x01, 0x00}, false},
      {"account push cut short", {link::msg::kPushAccount, 0, 0, 0, 0, 0, 0x40, 0x8F}, true},
      {"tick packet cut short", {link::msg::kPushTicks, 3, 1, 0, 0, 0}, true},
      {"tick packet cut short, the server waits", {link::msg::kPushTicks, 3, 1, 0, 0, 0}, false},
      {"account push with a negative trade count",
       {link::msg::kPushAccount, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server([&](Peer& peer, int index) {
      if (!ServeLogin(peer, std::nullopt)) return;
      if (index == 0) {
        peer.Send(c.push);
        if (c.closeAfter) return;
      }
      peer.DrainUntilClosed();
    });
    UseServer(server.port());
    // Logins are counted from here, as the list still holds those of earlier cases.
    const size_t before = Events().size();
    Start();
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(WaitUntil([&] {
      int logins = 0;
      auto events = Events();
      for (size_t i = before; i < events.size(); ++i) logins += events[i] == "post 7 [1]";
      return logins >= 2;
    }));
    session_->Stop();
  }
}

// A quote push whose count is refused must not leave its records in the stream: a tick packet
// hidden in it would be read as a message of its own and applied.
TEST_F(SessionThreadTest, QuotePacketWithBadCountEndsTheLink) {
  FakeServer server([&](Peer& peer, int index) {
    if (!ServeLogin(peer, std::vector{Symbol("EURUSD", 1)})) return;
    if (index == 0) {
      std::vector<uint8_t> push = {link::msg::kPushQuotes, 0xFF, 0xFF};  // 65535 quotes
      auto hidden = link::BuildTickPush(std::vector{core::TickRecord{1, 1700000100, 7.7777f, 7.7779f}});
      // The whole tick message, with its own message byte, follows the refused count, so a reader
      // that simply went on would take it for a valid push.
      push.insert(push.end(), hidden->Data(), hidden->Data() + hidden->Length());
      peer.Send(push);
    }
    peer.DrainUntilClosed();
  });
  UseServer(server.port());
  Start();
  ASSERT_TRUE(server.WaitForConnections(2));
  session_->Stop();
  market::MarketWatchEntry e;
  // The symbol may be missing from the watch list. If it is there, a bid near 7.7777 would show
  // that the hidden tick was applied.
  if (securities_.FindEntry("EURUSD", e)) {
    EXPECT_LT(e.bid, 7.0);
  }
}

// The connect succeeds, as "post 7 [0]" shows, but no answer ever comes. The receive runs into its
// time-out, which is journalled as login code 2 and followed by another attempt.
TEST_F(SessionThreadTest, LoginNeverAnsweredCountsAsFailure) {
  FakeServer server([](Peer& peer, int) { peer.DrainUntilClosed(); });
  UseServer(server.port());
  Start();
  ASSERT_TRUE(server.WaitForConnections(2));
  session_->Stop();
  EXPECT_TRUE(JournalHas(core::Info, "login: 2"));
  EXPECT_EQ(Prefix(Events(), 1), Strings{"post 7 [0]"});
}

TEST_F(SessionThreadTest, StopDuringTheWaitAfterAFailedConnectEndsWithinOneSecond) {
  UseServer(ClosedPort());
  std::atomic<int64_t> stoppedAt{0};
  int pauses = 0;
  hook_ = [&](const std::string& e) {
    // Raises the flag at the start of the second pause. Record runs before the clock moves, so
    // stoppedAt leaves out this pause, and its own 1000 ms are all that the check below allows.
    if (e == "sleep 1000 [2]" && ++pauses == 2) {
      stoppedAt = FakeMs();
      core::SetStopFlag();
    }
  };
  Start();
  ASSERT_TRUE(WaitUntil([&] { return !session_->Running(); }));
  EXPECT_LE(FakeMs() - stoppedAt.load(), 1000);
  // The exact list, not a prefix: after the flag there is neither a third pause nor another
  // attempt.
  EXPECT_EQ(Events(), (Strings{"post 7 [2]", "sleep 1000 [2]", "sleep 1000 [2]"}));
}

// The server's name never resolves: shutdown still ends the feed thread, which does not wait
// for the lookup.
TEST_F(SessionThreadTest, StopEndsAThreadStuckInTheNameLookup) {
  UseServer(ClosedPort());
  // Changes the host alone; the password stays, without which the thread would only poll and never
  // look up a name.
  settings_.Update([](core::ServerSettings& s) { s.SetHost("stuck.invalid"); });
  // Has to be in place before the thread starts, so that its first lookup is the one that is held.
  fw::test::GatedResolver resolver(htonl(INADDR_LOOPBACK));
  Start();
  ASSERT_TRUE(resolver.WaitForCalls(1));
  auto stopped = std::async(std::launch::async, [&] { session_->Stop(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_FALSE(session_->Running());
}

TEST_F(SessionThreadTest, ReconnectNowDropsTheLiveConnection) {
  FakeServer server([](Peer& peer, int) {
    if (ServeLogin(peer, std::nullopt)) peer.DrainUntilClosed();
  });
  UseServer(server.port());
  Start();
  ASSERT_TRUE(WaitForEvent("post 9 [1]"));
  session_->ReconnectNow();
  // A login posts code 9 once, so the second occurrence marks the new session; the connection
  // count then shows that exactly one was added.
  ASSERT_TRUE(WaitForEvent("post 9 [1]", 2));
  EXPECT_EQ(server.Connections(), 2);
  session_->Stop();
}

TEST_F(SessionThreadTest, ShutdownEndsABlockedLoginAtOnceInTheStatedOrder) {
  // Long socket time-outs: only the abort can end the blocked receive quickly.
  link::TransportTimings slow = link::ServerConnection::DefaultTimings();
  slow.socketTimeout = std::chrono::seconds(5);
  // Set before the thread makes its connection; the fixture's destructor puts the earlier defaults
  // back.
  link::ServerConnection::SetDefaultTimings(slow);

  std::atomic<bool> loginRead{false};
  FakeServer server([&](Peer& peer, int) {
    // Reads the login packet and answers nothing, so the session is left blocked in its receive
    // when Shutdown begins.
    uint8_t packet[27];
    if (peer.channel().ReceiveRaw(packet, sizeof packet)) loginRead = true;
    peer.DrainUntilClosed();
  });
  UseServer(server.port());
  HistoryDownloadThread history(history_, securities_, settings_, &notices_, Timings());
  Start();
  LinkThreads threads(history, *session_);
  ASSERT_TRUE(threads.StartHistory());
  ASSERT_TRUE(WaitUntil([&] { return loginRead.load(); }));

  bool historyStoppedFirst = false;
  const auto begin = std::chrono::steady_clock::now();
  // The callback runs in the middle of Shutdown, the only moment at which the order can be seen:
  // the stop flag is up and the history thread has ended. Afterwards both threads would be stopped
  // in either order.
  threads.Shutdown([&] { historyStoppedFirst = core::StopFlag() && !history.Running() && history_.StopFlagSet(); });
  const auto took = std::chrono::steady_clock::now() - begin;

  EXPECT_TRUE(historyStoppedFirst);
  EXPECT_FALSE(session_->Running());
  // Four seconds lie below the socket time-out of five, so a receive that simply ran out would
  // fail here.
  EXPECT_LT(took, std::chrono::seconds(4)) << "the receive waited for its own time-out";
}

}  // namespace
}  // namespace fw::session::test
