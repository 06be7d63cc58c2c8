// A well-behaved live session on its own thread, subscribed to every symbol, counting the tick
// pushes it reads: the client the hostile-client tests and the flood benchmark keep watching.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/PushReaders.h"
#include "link/Requests.h"
#include "link/ServerConnection.h"

namespace fw::server {

class WatchedSession {
 public:
  // The thread starts in the body, when the flags and counters declared after thread_ are already
  // initialised. The constructor then waits until Run has subscribed or given up, so callers test
  // ready() to tell the two apart.
  WatchedSession(int port, int32_t account, std::string password) : account_(account), password_(std::move(password)) {
    thread_ = std::thread([this, port] { Run(port); });
    while (!ready_ && !ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Run looks at stop_ once per pass, so the join lasts until the read in progress returns.
  ~WatchedSession() {
    stop_ = true;
    thread_.join();
  }
  // ready_ stays set after the loop has ended, hence the second test.
  bool ready() const { return ready_ && !ended_; }
  long ticks() const { return ticks_; }
  // The longest wait between two tick pushes since the last ResetGap (for measurements only).
  double LongestGapMs() const { return gapMs_; }
  // Only leaves a request: Run clears the gap at the next tick push, which keeps gapMs_ with a
  // single writer. Until then LongestGapMs still gives the old value.
  void ResetGap() { resetGap_ = true; }
  // Waits (at most 20 s) for `more` tick pushes beyond those read so far; false if the session ended.
  bool SeesMoreTicks(long more = 2) {
    long target = ticks_ + more;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < deadline;) {
      // Tested before the count, so an ended session gives false even if the target was reached.
      if (ended_) return false;
      if (ticks_ >= target) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

 private:
  void Run(int port) {
    link::ServerConnection c;
    // Each early return sets ended_, which is what releases the waiting constructor.
    if (!c.Connect("127.0.0.1", port) || c.Login(account_, password_.c_str()) != link::Result::Ok)
      return void(ended_ = true);
    link::ConnectionChannel ch(c);
    auto symbols = link::RequestSymbols(ch, {});
    core::AccountEntry entry;
    core::AccountRecord record;
    if (!symbols || link::RequestAccount(ch, entry, record) != link::Result::Ok) return void(ended_ = true);
    std::vector<int16_t> all;
    for (const auto& s : *symbols) all.push_back(int16_t(s.SymbolIndex()));
    if (link::SendSubscription(ch, all) != 1) return void(ended_ = true);
    ready_ = true;
    std::vector<core::TickRecord> ticks;
    auto last = std::chrono::steady_clock::now();
    while (!stop_) {
      int readable = 0;
      // Polling first keeps an idle loop out of a blocking Receive, so stop_ is noticed within
      // about a millisecond.
      if (!c.IsReadable(readable)) break;
      if (!readable) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      uint8_t m = 0;
      // This byte chooses the reader, which has to take the whole body off the stream, as the next
      // byte is read as a new message. An unknown byte therefore ends the session.
      if (!ch.Receive(&m, 1)) break;
      bool ok = true;
      if (m == link::msg::kPushTicks) {
        ok = link::ReadTickPacket(ch, ticks) >= 0;
        ++ticks_;
        auto now = std::chrono::steady_clock::now();
        double gap = std::chrono::duration<double, std::milli>(now - last).count();
        gapMs_ = resetGap_.exchange(false) ? 0 : std::max<double>(gapMs_, gap);
        last = now;
      } else if (m == link::msg::kPushQuotes) {
        ok = bool(link::ReadQuotePacket(ch));
      } else if (m == link::msg::kPushAccount) {
        // The push updates the local record through these callbacks; its trades are read but
        // dropped.
        link::AccountPushTarget target{[&] { return record; }, [&](const core::AccountRecord& r) { record = r; },
                                       [](const std::vector<core::TradeRecord>&) {}};
        ok = link::ReadAccountPush(ch, target) == 1;
      } else if (m == link::msg::kPushMail) {
        std::vector<uint8_t> mail;
        ok = link::ReadMail(ch, mail);
      } else if (m == link::msg::kPushNews) {
        core::NewsRecord news;
        ok = link::ReadNews(ch, news);
      } else {
        ok = false;
      }
      if (!ok) break;
    }
    ended_ = true;
  }

  int32_t account_;
  std::string password_;
  std::thread thread_;
  std::atomic<bool> ready_{false}, ended_{false}, stop_{false}, resetGap_{false};
  std::atomic<long> ticks_{0};
  std::atomic<double> gapMs_{0};
};

}  // namespace fw::server
