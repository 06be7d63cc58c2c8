// Limits on guessing and on mass registration, kept per account and per IP address. Times are
// milliseconds of the server's clock. Not thread-safe: the event loop is the one user.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace fw::server {

class Db;

// After a failed login, the next login for the same account, and the next from the same address,
// is judged only after a wait that doubles with each failure in a row (250 ms up to 4 s). A success
// clears the account's failures; an address's are forgotten ten minutes after its last failure.
class LoginThrottle {
 public:
  static constexpr int64_t kFirstWaitMs = 250;
  static constexpr int64_t kLongestWaitMs = 4000;
  static constexpr int64_t kForgetMs = 10 * 60 * 1000;

  LoginThrottle() = default;
  // The accounts' failures kept in `shared`'s table login_failures instead of memory, so that
  // every process on that database delays the same account alike. An address's stay in memory:
  // the balancer sends one address to one server.
  explicit LoginThrottle(Db* shared) : shared_(shared) {}

  // The wait after `failures` failures in a row.
  static int64_t WaitAfter(int failures);
  // When a login for `account` from `address` may be judged; at or before `now`: at once.
  int64_t ReadyAt(int32_t account, uint32_t address);
  void Failed(int32_t account, uint32_t address, int64_t now);
  void Succeeded(int32_t account);
  // Drops what is old enough to forget.
  void Prune(int64_t now);

 private:
  struct Record {
    int failures = 0;
    int64_t last = 0;     // the last failure
    int64_t readyAt = 0;  // last + the wait for `failures`
  };
  static void Fail(Record& r, int64_t now);

  Db* shared_ = nullptr;
  struct {
    int32_t account = 0;
    bool found = true;
  } lastRead_;                                    // what the last ReadyAt found of an account's failures in `shared_`
  std::unordered_map<int32_t, Record> accounts_;  // without `shared_`
  std::unordered_map<uint32_t, Record> addresses_;
};

// Demo registrations per address: a burst of `burst`, then one more every `refillMs`.
class RegistrationLimit {
 public:
  RegistrationLimit(int burst, int64_t refillMs) : burst_(burst), refillMs_(refillMs) {}
  // Whether one more registration from `address` is allowed now (and counts it).
  bool Take(uint32_t address, int64_t now);
  void Prune(int64_t now);

 private:
  struct Bucket {
    double tokens = 0;
    int64_t at = 0;
  };
  double Refilled(const Bucket& b, int64_t now) const;

  int burst_;
  int64_t refillMs_;
  std::unordered_map<uint32_t, Bucket> buckets_;
};

}  // namespace fw::server
