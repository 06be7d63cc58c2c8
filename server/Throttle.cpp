/*
 * Makes logins wait after failures and rations registrations per address. ReadyAt is asked first;
 * Failed or Succeeded then records how the login went, with the account's count in the database
 * when one is shared and in memory otherwise. Registrations draw on a bucket of tokens that
 * refills with time. Pruning drops only entries whose absence gives the same answer.
 */
#include "Throttle.h"

#include <algorithm>

#include "Sql.h"

namespace fw::server {
namespace {

constexpr int kMostFailures = 30;

// One statement, so that failures counted by two processes at once are both counted.
constexpr const char* kCountFailure = R"(
INSERT INTO login_failures(account, failures, last_ms) VALUES(?, 1, ?)
ON CONFLICT(account) DO UPDATE SET
  failures = CASE WHEN excluded.last_ms - login_failures.last_ms > ? THEN 1
                  WHEN login_failures.failures >= ? THEN login_failures.failures
                  ELSE login_failures.failures + 1 END,
  last_ms = excluded.last_ms)";

}  // namespace

int64_t LoginThrottle::WaitAfter(int failures) {
  if (failures <= 0) return 0;
  // One failure gives 250 ms, three give 1000, five give 250 << 4 = 4000, and more stay there.
  // Bounding the shift keeps a large count from overflowing.
  return std::min(kLongestWaitMs, kFirstWaitMs << std::min(failures - 1, kMostFailures));
}

int64_t LoginThrottle::ReadyAt(int32_t account, uint32_t address) {
  int64_t ready = 0;
  if (shared_) {
    // Unreadable counts as nothing to wait for: the login itself then finds the database gone.
    Statement s(*shared_, "SELECT failures, last_ms FROM login_failures WHERE account = ?");
    s.Bind(1, account);
    const bool found = s.Row();
    if (found) ready = s.Int(1) + WaitAfter(int(s.Int(0)));
    lastRead_ = {account, found};
  } else if (auto a = accounts_.find(account); a != accounts_.end()) {
    ready = a->second.readyAt;
  }
  if (auto a = addresses_.find(address); a != addresses_.end()) ready = std::max(ready, a->second.readyAt);
  return ready;
}

void LoginThrottle::Fail(Record& r, int64_t now) {
  // Reset before counting, so a failure after a long pause counts as the first.
  if (now - r.last > kForgetMs) r.failures = 0;
  r.failures = std::min(r.failures + 1, kMostFailures);
  r.last = now;
  r.readyAt = now + WaitAfter(r.failures);
}

void LoginThrottle::Failed(int32_t account, uint32_t address, int64_t now) {
  Fail(addresses_[address], now);
  if (!shared_) return Fail(accounts_[account], now);
  RunTransaction(*shared_, [&] {
    // The bound values follow the order of the question marks, and the statement counts by the
    // same rules as Fail.
    Statement s(*shared_, kCountFailure);
    s.Bind(1, account);
    s.Bind(2, now);
    s.Bind(3, kForgetMs);
    s.Bind(4, kMostFailures);
    return s.Done();
  });
}

void LoginThrottle::Succeeded(int32_t account) {
  if (!shared_) {
    accounts_.erase(account);
    return;
  }
  // Most logins follow no failure, as the reading just before the login was judged found: no
  // second round trip, and on SQLite no writer's lock.
  if (lastRead_.account == account && !lastRead_.found) return;
  Statement s(*shared_, "DELETE FROM login_failures WHERE account = ?");
  s.Bind(1, account);
  s.Done();
}

void LoginThrottle::Prune(int64_t now) {
  auto old = [now](const auto& entry) { return now - entry.second.last > kForgetMs; };
  std::erase_if(accounts_, old);
  std::erase_if(addresses_, old);
  if (!shared_) return;
  Statement s(*shared_, "DELETE FROM login_failures WHERE last_ms < ?");
  s.Bind(1, now - kForgetMs);
  s.Done();
}

double RegistrationLimit::Refilled(const Bucket& b, int64_t now) const {
  // Tokens come back in fractions: half of refillMs_ gives 0.5. A clock that steps back adds
  // nothing.
  return std::min<double>(burst_, b.tokens + double(std::max<int64_t>(0, now - b.at)) / double(refillMs_));
}

bool RegistrationLimit::Take(uint32_t address, int64_t now) {
  auto [it, added] = buckets_.try_emplace(address, Bucket{double(burst_), now});
  Bucket& b = it->second;
  b.tokens = Refilled(b, now);
  b.at = now;
  // A refusal keeps the fraction gained so far, so repeated attempts do not delay the next token.
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

void RegistrationLimit::Prune(int64_t now) {
  // A full bucket equals the one Take would create, so nothing is lost.
  std::erase_if(buckets_, [&](const auto& entry) { return Refilled(entry.second, now) >= burst_; });
}

}  // namespace fw::server
