// The history download thread against a scripted server: where a download starts, the merge,
// the 60-second connection rule, refused logins, vanished symbols and failed replies.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>

#include "LinkFixture.h"
#include "core/Journal.h"
#include "history/HstFile.h"
#include "link/ServerReplies.h"
#include "session/HistoryDownloadThread.h"

namespace fw::session::test {
namespace {

constexpr int32_t kHour = 3600;
// Places 300 hourly bars so that the last one opens an hour before 1704067200.
constexpr int32_t kFirstBar = 1704067200 - 300 * kHour;

// Opens rise by 0.0001 per bar from `start`, so an open price tells both which set a bar came from
// and its place in it: bar 10 of a set starting at 1.5 opens at 1.5010.
std::vector<core::Bar> HourlyBars(int32_t first, int count, double start) {
  std::vector<core::Bar> bars;
  for (int i = 0; i < count; ++i) {
    const double p = start + 0.0001 * i;
    bars.push_back(core::MakeBar(first + i * kHour, p, p - 0.0005, p + 0.0005, p + 0.0002, 10 + i));
  }
  return bars;
}

class HistoryDownloadTest : public LinkFixture {
 protected:
  HistoryDownloadTest() {
    securities_.ReplaceSymbols({Symbol("EURUSD", 1), Symbol("GBPUSD", 2)});
    existing_ = HourlyBars(kFirstBar, 300, 1.2);
  }
  // The thread works on the stores of the base fixture, so it has to end before they are
  // destroyed.
  ~HistoryDownloadTest() override {
    if (thread_) thread_->Stop();
  }

  // A series of 300 hourly bars on file, opened (and so wanted, incrementally).
  void OpenSeries(const std::string& symbol) {
    // The file image is one header followed by the bars back to back; the zero fill covers
    // whatever the header writer leaves untouched.
    std::vector<uint8_t> bytes(history::hst_layout::kHeaderSize + existing_.size() * core::bar_layout::kSize, 0);
    history::FillHstHeader(bytes.data(), symbol, 60);
    for (size_t i = 0; i < existing_.size(); ++i)
      core::WriteBar(bytes.data() + history::hst_layout::kHeaderSize + i * core::bar_layout::kSize, existing_[i]);
    std::ofstream(core::BasesFolder() / (symbol + "60.hst"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(history_.OpenSeries(symbol, 60));
  }

  // The server must be in the settings before this call. The check is an EXPECT because an ASSERT
  // cannot be used in a function that returns a value.
  HistoryDownloadThread& Start() {
    thread_ = std::make_unique<HistoryDownloadThread>(history_, securities_, settings_, &notices_, Timings());
    EXPECT_TRUE(thread_->Start());
    return *thread_;
  }

  std::vector<core::Bar> existing_;
  std::unique_ptr<HistoryDownloadThread> thread_;
};

// With 300 bars on file the request starts at index 300 - 20 = 280. The reply holds 30 bars from
// index 290 on, so 290 to 299 are replaced and 300 to 319 are new.
TEST_F(HistoryDownloadTest, AsksFromBarCountMinus20AndMerges) {
  OpenSeries("EURUSD");
  const auto downloaded = HourlyBars(existing_[290].time, 30, 1.5);
  RequestLog log;
  FakeServer server([&](Peer& peer, int) {
    if (!peer.AcceptLogin()) return;
    if (auto r = peer.Read()) {
      log.Add(*r);
      peer.Send(link::BuildHistoryReply(downloaded));
    }
    // Holds the connection open after the reply, so the download does not end through a closed
    // socket.
    peer.DrainUntilClosed();
  });
  UseServer(server.port());
  Start();
  ASSERT_TRUE(WaitForEvent("post 17"));
  // Stopped before the checks, so that neither the log nor the series can change under them.
  thread_->Stop();

  const auto requests = log.Of<link::HistoryRequest>();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], (link::HistoryRequest{"EURUSD", 60, existing_[280].time}));
  EXPECT_TRUE(JournalHas(core::Info, "ReadHistory: EURUSD:60 from " + std::to_string(existing_[280].time)));
  EXPECT_EQ(Events().front(), "sleep 1000") << "the thread waits a second before its first pass";

  history::SeriesSnapshot merged;
  ASSERT_TRUE(history_.CopySeries("EURUSD", 60, merged));
  ASSERT_EQ(merged.bars.size(), 320u) << "10 bars replaced, 20 added";
  EXPECT_EQ(merged.bars[289].open, existing_[289].open);
  EXPECT_NEAR(merged.bars[290].open, 1.5, 1e-9) << "a downloaded bar replaces the one of the same time";
  EXPECT_EQ(merged.bars[319].time, downloaded.back().time);
  EXPECT_FALSE(history_.NextDownload(kStartSeconds)) << "the series no longer wants history";
}

// Two series give two downloads per case, and the number of connections shows whether the second
// download reused the first one's.
TEST_F(HistoryDownloadTest, ConnectionKeptBetweenDownloadsUnlessOlderThan60SecondsOrDropped) {
  struct Case {
    const char* name;
    int64_t jump;    // added to the pause after the first download
    bool reconnect;  // ReconnectNow right after the first download
    int connections;
  };
  // The jump is added to a 100 ms pause. 60000 - 100 therefore makes exactly 60000 ms, which still
  // keeps the connection, while 61000 makes 61100 ms and needs a new one.
  const Case cases[] = {
      {"consecutive downloads", 0, false, 1},
      {"61 s later", 61000, false, 2},
      {"60 s later", 60000 - 100, false, 1},
      {"ReconnectNow", 0, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the series of earlier cases want history again. In the first case none is open yet,
    // and opening them below has the same effect.
    history_.WantHistoryAll(1);
    if (history_.BarCount("EURUSD", 60) == 0) {
      OpenSeries("EURUSD");
      OpenSeries("GBPUSD");
    }
    RequestLog log;
    FakeServer server([&](Peer& peer, int) {
      if (!peer.AcceptLogin()) return;
      while (auto r = peer.Read()) {
        log.Add(*r);
        // Starts at the last bar's time, so the reply replaces that bar and adds one.
        peer.Send(link::BuildHistoryReply(HourlyBars(existing_[299].time, 2, 1.3)));
      }
    });
    UseServer(server.port());
    jumpOnPause_ = 100;
    jumpBy_ = c.jump;
    // The event list keeps growing over the cases; posts are counted from here on.
    const size_t before = Events().size();
    hook_ = [&](const std::string& e) {
      if (c.reconnect && e == "post 17") thread_->ReconnectNow();
    };
    Start();
    ASSERT_TRUE(WaitUntil([&] {
      int posts = 0;
      auto events = Events();
      for (size_t i = before; i < events.size(); ++i) posts += events[i] == "post 17";
      return posts >= 2;
    }));
    thread_->Stop();
    thread_.reset();  // its stop flag is the HistoryCenter's: cleared for the next case
    // The hook refers to this pass's `c`, so it goes once the thread that calls it is gone.
    hook_ = nullptr;
    history_.SetStopFlag(false);
    EXPECT_EQ(log.Of<link::HistoryRequest>().size(), 2u);
    EXPECT_EQ(server.Connections(), c.connections);
  }
}

// The server went away after the first download and came back; the session's new login wants
// every series again, and the bars of the gap must arrive although the kept connection is dead.
TEST_F(HistoryDownloadTest, AfterAReconnectTheGapIsDownloadedOnANewConnection) {
  OpenSeries("EURUSD");
  // Begins one hour after the last bar on file, so 300 bars and these 6 make the 306 expected
  // below.
  const auto gap = HourlyBars(existing_[299].time + kHour, 6, 1.4);
  RequestLog log;
  FakeServer server([&](Peer& peer, int index) {
    if (!peer.AcceptLogin()) return;
    // The first connection's request stays out of the log, so the single entry checked below can
    // only come from the second connection.
    if (index == 0) {
      // Answers one download, then the connection ends as with a restarted server.
      if (auto r = peer.Read()) peer.Send(link::BuildHistoryReply(HourlyBars(existing_[299].time, 1, 1.3)));
      return;
    }
    while (auto r = peer.Read()) {
      log.Add(*r);
      peer.Send(link::BuildHistoryReply(gap));
    }
  });
  UseServer(server.port());
  std::atomic<int> posts{0};
  hook_ = [&](const std::string& e) {
    // Asks again at the first post only; asking at every post would keep the downloads going
    // without end. The counter moves only for "post 17", because && stops at other events.
    if (e == "post 17" && ++posts == 1) history_.WantHistoryAll(1);
  };
  Start();
  ASSERT_TRUE(WaitUntil([&] { return posts.load() >= 2; }));
  thread_->Stop();
  hook_ = nullptr;

  EXPECT_EQ(server.Connections(), 2);
  ASSERT_EQ(log.Of<link::HistoryRequest>().size(), 1u) << "the second download reached the server";
  history::SeriesSnapshot merged;
  ASSERT_TRUE(history_.CopySeries("EURUSD", 60, merged));
  ASSERT_EQ(merged.bars.size(), 306u);
  EXPECT_EQ(merged.bars.back().time, gap.back().time);
  EXPECT_FALSE(history_.NextDownload(kStartSeconds));
}

// Login answer 6 empties the password, and without one the thread has nothing to connect with. The
// wish for history is kept.
TEST_F(HistoryDownloadTest, InvalidLoginClearsThePasswordAndStopsDownloads) {
  OpenSeries("EURUSD");
  FakeServer server([](Peer& peer, int) { peer.AcceptLogin(6); });
  UseServer(server.port());
  Start();
  // The first of these pauses comes before any attempt. The later ones are idle passes in which a
  // second connection would show up if the thread still tried.
  ASSERT_TRUE(WaitForEvent("sleep 1000", 4));
  thread_->Stop();
  EXPECT_TRUE(settings_.Get().Password().empty());
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_TRUE(history_.NextDownload(kStartSeconds)) << "the series still wants its history";
}

// Answer 4 keeps the password, so the thread tries again by itself.
TEST_F(HistoryDownloadTest, OtherRefusalsRetryAfterFiveSeconds) {
  OpenSeries("EURUSD");
  FakeServer server([](Peer& peer, int) { peer.AcceptLogin(4); });
  UseServer(server.port());
  Start();
  ASSERT_TRUE(server.WaitForConnections(2));
  thread_->Stop();
  const auto events = Events();
  ASSERT_GE(events.size(), 2u);
  // Event 0 is the one-second pause at the start, so event 1 is the first thing recorded after the
  // refusal.
  EXPECT_EQ(events[1], "sleep 5000");
  EXPECT_FALSE(settings_.Get().Password().empty());
}

TEST_F(HistoryDownloadTest, SymbolGoneFromTheTableDropsTheWishWithoutConnecting) {
  OpenSeries("GBPUSD");
  // Replaces the whole table after the series was opened, so the wish now names a symbol that is
  // no longer there.
  securities_.ReplaceSymbols({Symbol("EURUSD", 1)});
  FakeServer server(nullptr);
  UseServer(server.port());
  Start();
  ASSERT_TRUE(WaitForEvent("sleep 1000", 3));
  thread_->Stop();
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_FALSE(history_.NextDownload(kStartSeconds));
  // rfind from position 0 can match only at the start, which makes this a prefix test: no download
  // was journalled.
  for (auto& [level, text] : JournalLines()) EXPECT_EQ(text.rfind("ReadHistory", 0), std::string::npos) << text;
}

// A bad reply leaves the 300 bars as they were but still uses up the wish, so the thread does not
// ask for the same series on every pass.
TEST_F(HistoryDownloadTest, FailedReplyStillClearsTheWishAndNotifies) {
  OpenSeries("EURUSD");
  FakeServer server([](Peer& peer, int) {
    if (!peer.AcceptLogin() || !peer.Read()) return;
    peer.Send(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF});  // a count of -1
    peer.DrainUntilClosed();
  });
  UseServer(server.port());
  Start();
  ASSERT_TRUE(WaitForEvent("post 17"));
  thread_->Stop();
  EXPECT_EQ(history_.BarCount("EURUSD", 60), 300);
  EXPECT_FALSE(history_.NextDownload(kStartSeconds));
}

// An empty password only holds the download back: the wish survives, unlike that for a vanished
// symbol.
TEST_F(HistoryDownloadTest, IdleWithoutAnAccount) {
  OpenSeries("EURUSD");
  FakeServer server(nullptr);
  UseServer(server.port(), "");
  Start();
  ASSERT_TRUE(WaitForEvent("sleep 1000", 3));
  thread_->Stop();
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_TRUE(history_.NextDownload(kStartSeconds));
}

}  // namespace
}  // namespace fw::session::test
