// The stores, settings, injected clock and recorders that the session-layer tests share: a
// temporary install folder, a fake clock that only the threads' pauses move, and one ordered
// list of what the threads did (notifications, sounds, pauses).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/FakeServer.h"
#include "alerts/MailStore.h"
#include "alerts/NewsStore.h"
#include "core/AccountsList.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/Records.h"
#include "core/ServerSettings.h"
#include "history/HistoryCenter.h"
#include "link/ServerConnection.h"
#include "market/SecuritiesDatabase.h"
#include "session/ThreadTimings.h"
#include "support/MailFixtures.h"
#include "support/SymbolFixtures.h"
#include "support/TempDir.h"
#include "trading/TradeTable.h"

namespace fw::session::test {

// A point of the fake clock and the bytes sent so far, taken at the start of every pause.
struct PauseMark {
  int64_t ms = 0;
  uint32_t bytesSent = 0;
};

class LinkFixture : public ::testing::Test {
 protected:
  static constexpr int64_t kStartSeconds = 1700000000;

  LinkFixture();
  ~LinkFixture() override;

  // Points the stored settings at a loopback port with the test account.
  void UseServer(int port, const std::string& password = kPassword);
  ThreadTimings Timings();
  int64_t FakeMs() const { return fakeMs_.load(); }

  // Adds one event (with the state, when a state source is set) and runs the hook on it.
  void Record(const std::string& what);
  std::vector<std::string> Events() const;
  // Events without the feed loop's idle pauses, whose number depends on scheduling.
  std::vector<std::string> EventsWithoutIdle() const;
  bool WaitForEvent(const std::string& event, int occurrences = 1);
  std::vector<PauseMark> Marks() const;
  std::vector<std::pair<int, std::string>> JournalLines() const;
  bool JournalHas(int level, const std::string& text) const;

  fw::test::TempInstall install_;
  core::SharedServerSettings settings_;
  market::SecuritiesDatabase securities_{core::ProfilesFolder()};
  history::HistoryCenter history_{securities_, core::BasesFolder()};
  trading::TradeTable trades_{securities_};
  core::AccountsList accounts_;
  alerts::MailStore mail_{core::MailboxFolder()};
  alerts::NewsStore news_;
  // What the threads post is recorded as "post CODE".
  core::NotificationBox notices_;

  // Set before a thread starts: the state shown with each event, and a hook on each event.
  std::function<int()> stateSource_;
  std::function<void(const std::string&)> hook_;
  // Extra fake milliseconds added to pauses of this length (a jump of the clock).
  std::atomic<int64_t> jumpOnPause_{-1};
  std::atomic<int64_t> jumpBy_{0};

 private:
  std::atomic<int64_t> fakeMs_{kStartSeconds * 1000};
  link::TransportTimings savedTimings_;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;                   // guarded by mutex_
  std::vector<PauseMark> marks_;                      // guarded by mutex_
  std::vector<std::pair<int, std::string>> journal_;  // guarded by mutex_
};

// Records and requests built for the tests.
core::AccountRecord TestAccount();
core::SymbolRecord Symbol(const std::string& name, int32_t index, int32_t digits = 4);
using fw::test::MailBlock;

// The server's side of a login up to the feed loop: accepts the login, answers the symbols
// request with `symbols` (or "keep yours" when there is none) and the account request.
bool ServeLogin(Peer& peer, const std::optional<std::vector<core::SymbolRecord>>& symbols,
                link::SymbolsRequest* seen = nullptr);

// Requests collected by a server thread for checks on the test's thread.
class RequestLog {
 public:
  void Add(const link::ClientRequest& r);
  std::vector<link::ClientRequest> All() const;
  template <class T>
  std::vector<T> Of() const {
    std::vector<T> out;
    for (const auto& r : All())
      if (auto* t = std::get_if<T>(&r)) out.push_back(*t);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<link::ClientRequest> requests_;  // guarded by mutex_
};

// Reads requests into `log` until the client closes.
void ServeUntilClosed(Peer& peer, RequestLog& log);

}  // namespace fw::session::test
