/*
 * Runs the session-layer threads on a fake clock and writes down what they do, in lists that a
 * test can read while they run. A thread's pause comes back through Timings, which records it,
 * moves the clock by its length and really sleeps 200 microseconds. Posts and pauses meet in
 * Record, whose one list keeps their order; journal lines and pause marks have their own lists
 * behind the same mutex. The free functions play the server's half of a login and collect its
 * requests. Hooks and settings go in before a thread starts.
 */
#include "LinkFixture.h"

#include <chrono>
#include <thread>

#include "core/Journal.h"
#include "core/Le.h"
#include "core/Notify.h"
#include "link/ServerReplies.h"

namespace fw::session::test {

LinkFixture::LinkFixture() {
  // Taken before the quick values go in, because these defaults are shared by later tests and the
  // destructor has to put them back.
  savedTimings_ = link::ServerConnection::DefaultTimings();
  link::TransportTimings quick;
  quick.socketTimeout = std::chrono::milliseconds(100);
  quick.connectLimit = std::chrono::milliseconds(2000);
  quick.retryWait = std::chrono::milliseconds(1);
  link::ServerConnection::SetDefaultTimings(quick);

  core::ClearStopFlagForTests();
  notices_.SetSink([this](int code, long) { Record("post " + std::to_string(code)); });
  core::Journal::Instance().SetTap([this](int level, const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex_);
    journal_.emplace_back(level, text);
  });
}

LinkFixture::~LinkFixture() {
  // The sink and the tap hold `this`, so both are removed before the fixture goes.
  notices_.SetSink(nullptr);
  core::Journal::Instance().SetTap(nullptr);
  core::ClearStopFlagForTests();
  link::ServerConnection::SetDefaultTimings(savedTimings_);
}

void LinkFixture::UseServer(int port, const std::string& password) {
  core::ServerSettings s = settings_.Get();
  s.SetHost("127.0.0.1");
  s.SetPort(port);
  s.SetAccount(kAccount);
  s.SetPassword(password);
  // Host, port and account go in with a single Set, not field by field.
  settings_.Set(s);
}

ThreadTimings LinkFixture::Timings() {
  ThreadTimings t;
  t.now = [this] { return fakeMs_.load() / 1000; };
  t.sleep = [this](std::chrono::milliseconds d) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      marks_.push_back({fakeMs_.load(), link::BytesSent.load()});
    }
    Record("sleep " + std::to_string(d.count()));
    int64_t step = d.count();
    // The exchange makes the jump happen once: with 100 and 61000 set, the first 100 ms pause
    // moves the clock by 61100 ms and the next by 100.
    if (step == jumpOnPause_.load()) step += jumpBy_.exchange(0);
    fakeMs_ += step;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  };
  return t;
}

void LinkFixture::Record(const std::string& what) {
  std::string e = what;
  if (stateSource_) e += " [" + std::to_string(stateSource_()) + "]";
  {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.push_back(e);
  }
  // Called without the mutex, so a hook may itself call Events or Record; under the lock that
  // would deadlock.
  if (hook_) hook_(e);
}

std::vector<std::string> LinkFixture::Events() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return events_;
}

std::vector<std::string> LinkFixture::EventsWithoutIdle() const {
  std::vector<std::string> out;
  // The blank after 100 keeps "sleep 1000 [2]" in the list.
  for (auto& e : Events())
    if (e.rfind("sleep 100 ", 0) != 0) out.push_back(e);
  return out;
}

bool LinkFixture::WaitForEvent(const std::string& event, int occurrences) {
  // Compares the whole text, state suffix included, and counts from the fixture's start, not from
  // this call.
  return WaitUntil([&] {
    int n = 0;
    for (auto& e : Events()) n += e == event;
    return n >= occurrences;
  });
}

std::vector<PauseMark> LinkFixture::Marks() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return marks_;
}

std::vector<std::pair<int, std::string>> LinkFixture::JournalLines() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return journal_;
}

bool LinkFixture::JournalHas(int level, const std::string& text) const {
  for (auto& [l, t] : JournalLines())
    if (l == level && t == text) return true;
  return false;
}

core::AccountRecord TestAccount() {
  core::AccountRecord a;
  a.SetI32(core::AccountRecord::kDemo, 1);
  a.SetText(core::AccountRecord::kName, 64, "Ada Tester");
  a.SetText(core::AccountRecord::kSecond, 64, "demoforex");
  a.SetF64(core::AccountRecord::kBalance, 10000.0);
  a.SetI32(core::AccountRecord::kMarginCallLevel, 50);
  return a;
}

core::SymbolRecord Symbol(const std::string& name, int32_t index, int32_t digits) {
  return fw::test::MakeSymbol(name, index, digits);
}

// Expects login, symbols and account in exactly this order and gives false at the first other
// request or failed send.
bool ServeLogin(Peer& peer, const std::optional<std::vector<core::SymbolRecord>>& symbols, link::SymbolsRequest* seen) {
  if (!peer.AcceptLogin()) return false;
  auto request = peer.Read(true);
  if (!request || !std::holds_alternative<link::SymbolsRequest>(*request)) return false;
  if (seen) *seen = std::get<link::SymbolsRequest>(*request);
  if (symbols) {
    if (!peer.Send(link::BuildSymbolsReply(0, *symbols))) return false;
  } else if (!peer.Send(link::BuildResultReply(1))) {
    return false;
  }
  request = peer.Read();
  if (!request || !std::holds_alternative<link::AccountRequest>(*request)) return false;
  return peer.Send(link::BuildAccountReply(0, TestAccount()));
}

void RequestLog::Add(const link::ClientRequest& r) {
  std::lock_guard<std::mutex> hold(mutex_);
  requests_.push_back(r);
}

std::vector<link::ClientRequest> RequestLog::All() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return requests_;
}

void ServeUntilClosed(Peer& peer, RequestLog& log) {
  while (auto r = peer.Read()) log.Add(*r);
}

}  // namespace fw::session::test
