// Login throttling and the registration limit on their own, against times in milliseconds.
#include <gtest/gtest.h>

#include "Throttle.h"

namespace fw::server {
namespace {

constexpr uint32_t kHome = 0x7F000001, kOther = 0x0A000001;

TEST(LoginThrottleTest, EachFailureDoublesTheWaitUpToFourSeconds) {
  LoginThrottle t;
  EXPECT_LE(t.ReadyAt(1, kHome), 0);
  const int64_t expected[] = {250, 500, 1000, 2000, 4000, 4000};
  int64_t now = 1000000;
  for (int64_t wait : expected) {
    t.Failed(1, kHome, now);
    EXPECT_EQ(t.ReadyAt(1, kHome), now + wait);
    now += wait;
  }
  // The same address guessing at another account waits as long; another address for the same
  // account too; an unrelated pair does not.
  EXPECT_EQ(t.ReadyAt(2, kHome), now);
  EXPECT_EQ(t.ReadyAt(1, kOther), now);
  EXPECT_LE(t.ReadyAt(2, kOther), 0);
}

TEST(LoginThrottleTest, SuccessClearsTheAccountAndTimeClearsTheAddress) {
  LoginThrottle t;
  int64_t now = 1000000;
  for (int i = 0; i < 3; ++i) t.Failed(1, kHome, now);
  t.Succeeded(1);
  EXPECT_EQ(t.ReadyAt(1, kOther), 0);          // the account's failures are gone
  EXPECT_EQ(t.ReadyAt(1, kHome), now + 1000);  // the address keeps its own
  // Ten minutes on, a failure starts from the first wait again, and pruning forgets the rest.
  now += LoginThrottle::kForgetMs + 1;
  t.Failed(3, kHome, now);
  EXPECT_EQ(t.ReadyAt(3, kHome), now + 250);
  t.Prune(now + LoginThrottle::kForgetMs + 1);
  EXPECT_EQ(t.ReadyAt(3, kHome), 0);
}

TEST(RegistrationLimitTest, ABurstThenOneAMinutePerAddress) {
  RegistrationLimit limit(5, 60000);
  int64_t now = 5000000;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(limit.Take(kHome, now)) << i;
  EXPECT_FALSE(limit.Take(kHome, now));
  EXPECT_TRUE(limit.Take(kOther, now));
  EXPECT_FALSE(limit.Take(kHome, now + 59999));
  EXPECT_TRUE(limit.Take(kHome, now + 60000));
  EXPECT_FALSE(limit.Take(kHome, now + 60001));
  // A long pause refills no more than the burst.
  now += 3600000;
  limit.Prune(now);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(limit.Take(kHome, now)) << i;
  EXPECT_FALSE(limit.Take(kHome, now));
}

}  // namespace
}  // namespace fw::server
