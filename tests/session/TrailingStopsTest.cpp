// Trailing stops from the terminal's side, against scripted servers: one that does not know the
// requests and ends the connection (the terminal then trails on its own by Modify), one that
// answers them (the trail is the server's and the terminal sends nothing more), ones that break
// the connection in other ways (asked once more, or a failure with its reason), and the demo
// server itself for the trails a terminal started anew learns.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "LinkFixture.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/PushReaders.h"
#include "link/Requests.h"
#include "link/ServerReplies.h"
#include "session/TrailingStops.h"
#include "support/ServerProcess.h"

namespace fw::session::test {
namespace {

using core::TradeRecord;

// What a scripted server was asked, in order: the first byte of each request after the login,
// and the Modify requests it read whole.
class Asked {
 public:
  void Byte(uint8_t b) {
    std::lock_guard hold(mutex_);
    bytes_.push_back(b);
  }
  void Modify(const link::ModifyOrderRequest& m) {
    std::lock_guard hold(mutex_);
    modifies_.push_back(m);
  }
  std::vector<uint8_t> Bytes() const {
    std::lock_guard hold(mutex_);
    return bytes_;
  }
  std::vector<link::ModifyOrderRequest> Modifies() const {
    std::lock_guard hold(mutex_);
    return modifies_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<uint8_t> bytes_;                      // guarded by mutex_
  std::vector<link::ModifyOrderRequest> modifies_;  // guarded by mutex_
};

// A buy of EURUSD (4 digits) opened at 1.1000, priced at `close`.
TradeRecord Buy(int32_t ticket, double close, double stop) {
  TradeRecord r;
  r.SetI32(TradeRecord::kTicket, ticket);
  r.SetText(TradeRecord::kSymbol, 8, "EURUSD");
  r.SetI16(TradeRecord::kDigits, 4);
  r.SetI16(TradeRecord::kType, 0);
  r.SetI32(TradeRecord::kVolume, 100);
  r.SetF64(TradeRecord::kOpenPrice, 1.1000);
  r.SetF64(TradeRecord::kClosePrice, close);
  r.SetF64(TradeRecord::kStopLoss, stop);
  r.SetF64(TradeRecord::kTakeProfit, 1.2000);
  return r;
}

// Serves each connection as a server of the seed protocol would: a Modify is answered Ok, a request
// it does not know is read and the connection ended in order, unanswered. `knows` makes it answer
// 50 with `answer` and 51 with `listed`.
FakeServer::Handler Scripted(Asked& asked, bool knows, int answer = 0, std::vector<link::ListedTrail> listed = {}) {
  return [&asked, knows, answer, listed = std::move(listed)](Peer& peer, int) {
    if (!peer.AcceptLogin()) return;
    uint8_t message = 0;
    if (!peer.channel().Receive(&message, 1)) return;
    asked.Byte(message);
    auto request = link::ReadRequestFields(peer.channel(), message, false);
    if (!request) return;
    if (message == link::msg::kModifyOrder) {
      asked.Modify(std::get<link::ModifyOrderRequest>(*request));
      peer.Send(link::BuildResultReply(0));
    } else if (message == link::msg::kTrailingStop && knows) {
      peer.Send(link::BuildResultReply(answer));
    } else if (message == link::msg::kListTrailingStops && knows) {
      peer.Send(link::BuildTrailingStopsReply(0, listed));
    } else {
      return;  // the old server's answer to what it does not know: the connection ends
    }
    peer.DrainUntilClosed();
  };
}

class TrailingStopsTest : public LinkFixture {};

TEST_F(TrailingStopsTest, AServerThatEndsTheConnectionLeavesTheTrailToTheTerminal) {
  Asked asked;
  FakeServer server(Scripted(asked, false));
  UseServer(server.port());
  TrailingStops trailing(settings_);
  ASSERT_TRUE(trailing.Request(77, 20));
  trailing.Join();
  EXPECT_EQ(trailing.Place(77), TrailPlace::Terminal);
  EXPECT_EQ(trailing.Label(77), "trailing 20 pts (this terminal)");
  EXPECT_TRUE(trailing.ServerDoesNotKnow());

  // The path of the prices as the pushes bring them: each step's Modify, or none.
  struct Step {
    double close, stopNow, sent;  // sent 0: nothing goes out
  } steps[] = {
      {1.1050, 0, 1.1030},        // first stop: 20 points under the bid
      {1.1050, 0, 0},             // its stop is not pushed yet, and is not sent twice
      {1.1045, 1.1030, 0},        // against the position: unchanged
      {1.10615, 1.1030, 1.1041},  // 11.5 points up: 11 whole points
      {1.1000, 1.1041, 0},        // never loosened
  };
  size_t sent = 0;
  for (const auto& step : steps) {
    trailing.OnTrades({Buy(77, step.close, step.stopNow)});
    trailing.Join();
    auto modifies = asked.Modifies();
    if (step.sent == 0) {
      EXPECT_EQ(modifies.size(), sent) << step.close;
      continue;
    }
    ASSERT_EQ(modifies.size(), ++sent) << step.close;
    EXPECT_EQ(modifies.back(), (link::ModifyOrderRequest{77, 1.1000, step.sent, 1.2000})) << step.close;
  }

  // The server said it does not know the request: it is never asked again.
  ASSERT_TRUE(trailing.Request(77, 30));
  trailing.Join();
  EXPECT_EQ(trailing.Label(77), "trailing 30 pts (this terminal)");
  ASSERT_TRUE(trailing.Request(77, 0));
  EXPECT_EQ(trailing.Place(77), TrailPlace::None);
  trailing.OnTrades({Buy(77, 1.1200, 1.1041)});
  trailing.Join();
  EXPECT_EQ(asked.Modifies().size(), sent);
  const auto bytes = asked.Bytes();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), link::msg::kTrailingStop), 1);
}

TEST_F(TrailingStopsTest, AServerThatAnswersKeepsTheTrailAndItsRefusals) {
  struct Case {
    const char* what;
    int answer;
    TrailPlace place;
    const char* label;
  } cases[] = {
      {"set", 0, TrailPlace::Server, "trailing 20 pts (server)"},
      {"refused", 3, TrailPlace::None, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Asked asked;
    FakeServer server(Scripted(asked, true, c.answer));
    UseServer(server.port());
    TrailingStops trailing(settings_);
    ASSERT_TRUE(trailing.Request(77, 20));
    trailing.Join();
    EXPECT_EQ(trailing.Place(77), c.place);
    EXPECT_EQ(trailing.Label(77), c.label);
    EXPECT_EQ(trailing.LastRefusal(), c.answer);
    EXPECT_FALSE(trailing.ServerDoesNotKnow());
    // The terminal moves nothing itself: the server's trail is the server's.
    trailing.OnTrades({Buy(77, 1.1050, 0)});
    trailing.Join();
    EXPECT_TRUE(asked.Modifies().empty());
    // The first trades ask for the server's trails, once; it keeps none.
    EXPECT_EQ(asked.Bytes(), (std::vector<uint8_t>{link::msg::kTrailingStop, link::msg::kListTrailingStops}));
    EXPECT_EQ(trailing.LastListing(), 0);
    EXPECT_EQ(trailing.Label(77), c.label);
    // The position closed: its trail is forgotten.
    trailing.OnTrades({});
    EXPECT_EQ(trailing.Place(77), TrailPlace::None);
  }
}

TEST_F(TrailingStopsTest, NoServerAtAllIsNoConnectionAndNoTrail) {
  UseServer(fw::test::ClosedPort());
  TrailingStops trailing(settings_);
  ASSERT_TRUE(trailing.Request(77, 20));
  trailing.Join();
  EXPECT_EQ(trailing.Place(77), TrailPlace::None);
  EXPECT_EQ(trailing.LastRefusal(), link::Code(link::Result::NoConnection));
  EXPECT_EQ(trailing.Failure(77), "trailing stop failed: no connection");
  EXPECT_FALSE(trailing.ServerDoesNotKnow());
}

// The terminal's first trades ask the server for the trails it keeps, once: they are the server's.
TEST_F(TrailingStopsTest, TheFirstTradesLearnTheServersTrailsOnce) {
  Asked asked;
  FakeServer server(Scripted(asked, true, 0, {{77, 20}, {78, 35}}));
  UseServer(server.port());
  TrailingStops trailing(settings_);
  const std::vector<TradeRecord> trades = {Buy(77, 1.1050, 1.1030), Buy(78, 1.1050, 1.1015), Buy(79, 1.1050, 0)};
  trailing.OnTrades(trades);
  trailing.Join();
  EXPECT_EQ(trailing.LastListing(), 0);
  EXPECT_EQ(trailing.Label(77), "trailing 20 pts (server)");
  EXPECT_EQ(trailing.Label(78), "trailing 35 pts (server)");
  EXPECT_EQ(trailing.Place(79), TrailPlace::None);
  trailing.OnTrades(trades);
  trailing.Join();
  EXPECT_EQ(asked.Bytes(), std::vector<uint8_t>{link::msg::kListTrailingStops});
  EXPECT_TRUE(asked.Modifies().empty());
}

// A server that ends the connection after the list request does not know our requests: the
// trails asked for later are the terminal's at once, and nothing more goes to that server.
TEST_F(TrailingStopsTest, AServerThatEndsTheListRequestIsNotAskedAgain) {
  Asked asked;
  FakeServer server(Scripted(asked, false));
  UseServer(server.port());
  TrailingStops trailing(settings_);
  trailing.OnTrades({Buy(77, 1.1050, 0)});
  trailing.Join();
  EXPECT_EQ(trailing.LastListing(), link::kTrailingUnknown);
  EXPECT_TRUE(trailing.ServerDoesNotKnow());
  EXPECT_EQ(trailing.Place(77), TrailPlace::None);
  ASSERT_TRUE(trailing.Request(77, 20));
  EXPECT_EQ(trailing.Label(77), "trailing 20 pts (this terminal)");
  trailing.Join();
  EXPECT_EQ(asked.Bytes(), std::vector<uint8_t>{link::msg::kListTrailingStops});
}

// Connections that end otherwise than by a server that read the request and hung up. Each
// connection of the server is played by the case's script, the last one for every later connection.
enum class Play {
  DropBeforeLogin,  // ends the connection without answering the login
  RefuseLogin,      // answers the login 6 (invalid account)
  ResetAfter,       // reads the request's message byte and resets the connection
  Stall,            // reads the request and answers nothing until the terminal gives up
  Answer,           // answers 50 with 0 and 51 with one trail
};

FakeServer::Handler Played(Asked& asked, std::vector<Play> plays) {
  return [&asked, plays = std::move(plays)](Peer& peer, int index) {
    const Play play = plays[std::min(size_t(index), plays.size() - 1)];
    if (play == Play::DropBeforeLogin) return;
    if (play == Play::RefuseLogin) {
      peer.AcceptLogin(6);
      return;
    }
    if (!peer.AcceptLogin()) return;
    uint8_t message = 0;
    if (!peer.channel().Receive(&message, 1)) return;
    asked.Byte(message);
    if (play == Play::ResetAfter) {
      peer.ResetOnClose();
      return;
    }
    if (!link::ReadRequestFields(peer.channel(), message, false)) return;
    if (play == Play::Answer)
      peer.Send(message == link::msg::kTrailingStop
                    ? link::BuildResultReply(0)
                    : *link::BuildTrailingStopsReply(0, std::vector<link::ListedTrail>{{77, 25}}));
    peer.DrainUntilClosed();
  };
}

TEST_F(TrailingStopsTest, AConnectionLostOnTheWayIsAskedOnceMoreAndAFailureShowsItsReason) {
  using R = link::Result;
  struct Case {
    const char* what;
    std::vector<Play> plays;
    int connections;  // the set request's; the list's are as many
    TrailPlace place;
    int refusal;
    const char* label;
  } cases[] = {
      {"dropped before the login, then answered",
       {Play::DropBeforeLogin, Play::Answer},
       2,
       TrailPlace::Server,
       0,
       "trailing 20 pts (server)"},
      {"reset after the request, then answered",
       {Play::ResetAfter, Play::Answer},
       2,
       TrailPlace::Server,
       0,
       "trailing 20 pts (server)"},
      {"reset after the request twice: does not know",
       {Play::ResetAfter},
       2,
       TrailPlace::Terminal,
       0,
       "trailing 20 pts (this terminal)"},
      {"stalled twice", {Play::Stall}, 2, TrailPlace::None, link::Code(R::Timeout), "trailing stop failed: timeout"},
      {"dropped before the login twice",
       {Play::DropBeforeLogin},
       2,
       TrailPlace::None,
       link::Code(R::NoConnection),
       "trailing stop failed: no connection"},
      {"login refused: not asked again",
       {Play::RefuseLogin, Play::Answer},
       1,
       TrailPlace::None,
       link::Code(R::InvalidAccount),
       "trailing stop failed: invalid account"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool listing : {false, true}) {
      SCOPED_TRACE(listing ? "the list request" : "the set request");
      Asked asked;
      FakeServer server(Played(asked, c.plays));
      UseServer(server.port());
      TrailingStops trailing(settings_);
      if (listing) {
        trailing.OnTrades({Buy(77, 1.1050, 0)});
      } else {
        ASSERT_TRUE(trailing.Request(77, 20));
        // The request runs on its own connection: nothing here waits for it.
        EXPECT_EQ(trailing.Place(77), TrailPlace::Asking);
      }
      trailing.Join();
      EXPECT_EQ(server.Connections(), c.connections);
      EXPECT_EQ(trailing.ServerDoesNotKnow(), c.place == TrailPlace::Terminal);
      if (listing) {
        const int listed = c.place == TrailPlace::Terminal ? link::kTrailingUnknown : c.refusal;
        EXPECT_EQ(trailing.LastListing(), listed);
        EXPECT_EQ(trailing.Label(77), c.place == TrailPlace::Server ? "trailing 25 pts (server)" : "");
        continue;
      }
      EXPECT_EQ(trailing.Place(77), c.place);
      EXPECT_EQ(trailing.LastRefusal(), c.refusal);
      EXPECT_EQ(c.refusal ? trailing.Failure(77) : trailing.Label(77), c.label);
      // Nothing is tried by the terminal for a trail that failed; the failure goes with the trade.
      if (c.refusal) {
        EXPECT_EQ(trailing.Label(77), "");
        trailing.OnTrades({});
        trailing.Join();
        EXPECT_EQ(trailing.Failure(77), "");
      }
    }
  }
}

// The demo server keeps a trail with the trade; a terminal started anew learns it at its first
// trades and labels it the server's.
TEST_F(TrailingStopsTest, ATerminalStartedAnewLearnsTheTrailsOfTheDemoServer) {
  if (fw::test::DemoServerProgram().empty()) GTEST_SKIP() << "the demo server is not part of this build";
  fw::test::ServerProcess server(
      fw::test::ServerProcess::Serving{{{std::to_string(kAccount), kPassword}}, {"--always-open"}});
  ASSERT_TRUE(server.Started());
  UseServer(server.Port());

  // A market buy, then its ticket from the account push of a live session.
  link::ServerConnection connection;
  ASSERT_EQ(OpenSession(connection, settings_.Get()), link::Result::Ok);
  link::ConnectionChannel channel(connection);
  link::OrderRequest order;
  order.SetSymbol("AUDJPY");
  order.SetVolume(10);
  order.SetType(0);
  link::Requote requote;
  ASSERT_EQ(link::OpenOrder(channel, &order, &requote), link::Result::Ok);
  ASSERT_EQ(OpenSession(connection, settings_.Get()), link::Result::Ok);
  ASSERT_TRUE(link::RequestSymbols(channel, {}));
  core::AccountEntry entry;
  core::AccountRecord account;
  ASSERT_EQ(link::RequestAccount(channel, entry, account), link::Result::Ok);
  std::vector<TradeRecord> trades;
  for (uint8_t message = 0; trades.empty();) {
    ASSERT_TRUE(channel.Receive(&message, 1));
    if (message == link::msg::kPushQuotes) link::ReadQuotePacket(channel);
    if (message == link::msg::kPushTicks) {
      std::vector<core::TickRecord> ticks;
      link::ReadTickPacket(channel, ticks);
    }
    if (message != link::msg::kPushAccount) continue;
    link::AccountPushTarget target{[&] { return account; }, [&](const core::AccountRecord& r) { account = r; },
                                   [&](std::vector<TradeRecord> t) { trades = std::move(t); }};
    ASSERT_TRUE(link::ReadAccountPush(channel, target));
  }
  connection.Close();
  ASSERT_EQ(trades.size(), 1u);
  const int32_t ticket = trades[0].Ticket();

  {
    TrailingStops first(settings_);
    ASSERT_TRUE(first.Request(ticket, 40));
    first.Join();
    ASSERT_EQ(first.Label(ticket), "trailing 40 pts (server)");
  }
  TrailingStops restarted(settings_);
  EXPECT_EQ(restarted.Place(ticket), TrailPlace::None);
  restarted.OnTrades(trades);
  restarted.Join();
  EXPECT_EQ(restarted.LastListing(), 0);
  EXPECT_EQ(restarted.Label(ticket), "trailing 40 pts (server)");
  EXPECT_FALSE(restarted.ServerDoesNotKnow());
}

}  // namespace
}  // namespace fw::session::test
