// Logged-in connections to a test server, as the terminal opens them: a short one per
// transaction, and the live session that reads the pushes. For the tests that trade over loopback.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/AccountsList.h"
#include "core/Records.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/PushReaders.h"
#include "link/Requests.h"
#include "link/ServerConnection.h"

namespace fw::server {

inline constexpr int32_t kTestAccount = 7001;
inline constexpr const char* kTestPassword = "trader";

// A logged-in short connection, as the trade dialogs open one per transaction.
struct Session {
  link::ServerConnection connection;
  std::unique_ptr<link::ConnectionChannel> channel;
  bool Open(int port, int32_t account = kTestAccount, const char* password = kTestPassword) {
    if (!connection.Connect("127.0.0.1", port) || connection.Login(account, password) != link::Result::Ok) return false;
    channel = std::make_unique<link::ConnectionChannel>(connection);
    return true;
  }
};

// The live session: symbols, account, then the pushes it reads.
class Live {
 public:
  bool Open(int port, int32_t account = kTestAccount, const char* password = kTestPassword) {
    if (!s_.Open(port, account, password)) return false;
    if (!link::RequestSymbols(*s_.channel, {})) return false;
    core::AccountEntry entry;
    return link::RequestAccount(*s_.channel, entry, account_) == link::Result::Ok;
  }
  // Reads pushes until `until` holds for the trades of a 13 push, or the time runs out.
  bool WaitTrades(const std::function<bool(const std::vector<core::TradeRecord>&)>& until, int seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int ready = 0;
      if (!s_.connection.IsReadable(ready)) return false;
      if (!ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      uint8_t m = 0;
      if (!s_.channel->Receive(&m, 1)) return false;
      if (m == link::msg::kPushAccount) {
        bool ok = false;
        link::AccountPushTarget target{[&] { return account_; }, [&](const core::AccountRecord& r) { account_ = r; },
                                       [&](std::vector<core::TradeRecord> t) {
                                         trades_ = std::move(t);
                                         ok = until(trades_);
                                       }};
        if (link::ReadAccountPush(*s_.channel, target) != 1) return false;
        if (ok) return true;
      } else if (m == link::msg::kPushMail) {
        std::vector<uint8_t> mail;
        if (!link::ReadMail(*s_.channel, mail)) return false;
        mails_.push_back(std::move(mail));
      } else if (m == link::msg::kPushNews) {
        core::NewsRecord news;
        if (!link::ReadNews(*s_.channel, news)) return false;
        news_.push_back(news);
      } else if (m == link::msg::kPushTicks) {
        std::vector<core::TickRecord> ticks;
        if (link::ReadTickPacket(*s_.channel, ticks) < 0) return false;
        ticks_.insert(ticks_.end(), ticks.begin(), ticks.end());
      } else if (m == link::msg::kPushQuotes) {
        if (!link::ReadQuotePacket(*s_.channel)) return false;
      } else {
        return false;
      }
    }
    return false;
  }
  bool WaitMailOrNews(size_t mails, size_t news, int seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline && (mails_.size() < mails || news_.size() < news))
      if (!WaitTrades([](const auto&) { return false; }, 1) && !s_.connection.IsOpen()) return false;
    return mails_.size() >= mails && news_.size() >= news;
  }
  // Asks for the ticks of symbols 1..count (the server's numbers).
  bool Subscribe(int16_t count) {
    std::vector<int16_t> all;
    for (int16_t i = 1; i <= count; ++i) all.push_back(i);
    return link::SendSubscription(*s_.channel, all) == 1;
  }
  // Reads pushes until a tick read so far satisfies `until`.
  bool WaitTick(const std::function<bool(const core::TickRecord&)>& until, int seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      for (const auto& t : ticks_)
        if (until(t)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      if (!WaitTrades([](const auto&) { return false; }, 1) && !s_.connection.IsOpen()) return false;
    }
  }
  const core::AccountRecord& account() const { return account_; }
  const std::vector<core::TradeRecord>& trades() const { return trades_; }
  std::vector<std::vector<uint8_t>> mails_;
  std::vector<core::NewsRecord> news_;
  std::vector<core::TickRecord> ticks_;  // every tick pushed so far

 private:
  Session s_;
  core::AccountRecord account_;
  std::vector<core::TradeRecord> trades_;
};

}  // namespace fw::server
