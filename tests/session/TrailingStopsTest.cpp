// Trailing stops from the terminal's side, against scripted servers: one that does not know the
// request and ends the connection (the terminal then trails on its own by Modify), and one that
// answers it (the trail is the server's and the terminal sends nothing more).
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "LinkFixture.h"
#include "link/MessageBytes.h"
#include "link/ServerReplies.h"
#include "session/TrailingStops.h"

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

// Serves each connection as a server of the seed protocol would: a Modify is answered Ok, any
// byte it does not know ends the connection unanswered. `knows` makes it answer 50 with `answer`.
FakeServer::Handler Scripted(Asked& asked, bool knows, int answer = 0) {
  return [&asked, knows, answer](Peer& peer, int) {
    if (!peer.AcceptLogin()) return;
    uint8_t message = 0;
    if (!peer.channel().Receive(&message, 1)) return;
    asked.Byte(message);
    if (message == link::msg::kModifyOrder) {
      auto request = link::ReadRequestFields(peer.channel(), message, false);
      if (!request) return;
      asked.Modify(std::get<link::ModifyOrderRequest>(*request));
      peer.Send(link::BuildResultReply(0));
    } else if (message == link::msg::kTrailingStop && knows) {
      if (!link::ReadRequestFields(peer.channel(), message, false)) return;
      peer.Send(link::BuildResultReply(answer));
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
    EXPECT_EQ(asked.Bytes(), std::vector<uint8_t>{link::msg::kTrailingStop});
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
  EXPECT_FALSE(trailing.ServerDoesNotKnow());
}

}  // namespace
}  // namespace fw::session::test
