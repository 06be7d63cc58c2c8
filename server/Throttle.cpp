/*
 * Keeps two in-memory limits: a growing wait after failed logins, where the longer of the
 * account's and the address's wait applies, and a token bucket per address for registrations.
 */
#include "Throttle.h"

#include <algorithm>

namespace fw::server {

int64_t LoginThrottle::ReadyAt(int32_t account, uint32_t address) const {
  int64_t ready = 0;
  if (auto a = accounts_.find(account); a != accounts_.end()) ready = a->second.readyAt;
  if (auto a = addresses_.find(address); a != addresses_.end()) ready = std::max(ready, a->second.readyAt);
  return ready;
}

void LoginThrottle::Fail(Record& r, int64_t now) {
  if (now - r.last > kForgetMs) r.failures = 0;
  // The cap keeps the shift below at 29 or less, which cannot overflow; the fifth failure already
  // reaches 4000 ms.
  r.failures = std::min(r.failures + 1, 30);
  r.last = now;
  r.readyAt = now + std::min(kLongestWaitMs, kFirstWaitMs << (r.failures - 1));
}

void LoginThrottle::Failed(int32_t account, uint32_t address, int64_t now) {
  Fail(accounts_[account], now);
  Fail(addresses_[address], now);
}

void LoginThrottle::Succeeded(int32_t account) { accounts_.erase(account); }

void LoginThrottle::Prune(int64_t now) {
  auto old = [now](const auto& entry) { return now - entry.second.last > kForgetMs; };
  std::erase_if(accounts_, old);
  std::erase_if(addresses_, old);
}

// Tokens grow by elapsed time over refillMs_, fractions included: half that time adds 0.5. A clock
// that steps back adds nothing.
double RegistrationLimit::Refilled(const Bucket& b, int64_t now) const {
  return std::min<double>(burst_, b.tokens + double(std::max<int64_t>(0, now - b.at)) / double(refillMs_));
}

bool RegistrationLimit::Take(uint32_t address, int64_t now) {
  auto [it, added] = buckets_.try_emplace(address, Bucket{double(burst_), now});
  Bucket& b = it->second;
  b.tokens = Refilled(b, now);
  b.at = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

void RegistrationLimit::Prune(int64_t now) {
  // A full bucket equals the one Take() would create, so dropping it changes no answer.
  std::erase_if(buckets_, [&](const auto& entry) { return Refilled(entry.second, now) >= burst_; });
}

}  // namespace fw::server
