// The tick batches the market sends to the session processes: exact prices after the round trip,
// batches split under PostgreSQL's payload limit, and every malformed payload refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Notifications.h"

namespace fw::server {
namespace {

MarketTick Tick(size_t symbol, int32_t time, double bid, double ask, double high, double low) {
  MarketTick t;
  t.symbol = symbol;
  t.quote = {time, bid, ask, high, low};
  return t;
}

TEST(NotificationsTest, TicksArriveWithExactlyTheirPrices) {
  // Prices with no short decimal form, a large and a small one.
  std::vector<MarketTick> ticks = {Tick(0, 1700000000, 1.1 + 1e-15, 1.10023, 1.2, 0.1 + 0.2),
                                   Tick(23, 1700000001, 1934.5678901234567, 1934.9, 2000, 1e-7)};
  auto payloads = EncodeTicks(ticks);
  ASSERT_EQ(payloads.size(), 1u);
  auto back = DecodeTicks(payloads[0], 24);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), ticks.size());
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ((*back)[i].symbol, ticks[i].symbol);
    EXPECT_EQ((*back)[i].quote.time, ticks[i].quote.time);
    EXPECT_EQ((*back)[i].quote.bid, ticks[i].quote.bid);
    EXPECT_EQ((*back)[i].quote.ask, ticks[i].quote.ask);
    EXPECT_EQ((*back)[i].quote.high, ticks[i].quote.high);
    EXPECT_EQ((*back)[i].quote.low, ticks[i].quote.low);
  }
}

TEST(NotificationsTest, ALargeBatchIsSplitUnderThePayloadLimit) {
  std::vector<MarketTick> ticks;
  for (size_t i = 0; i < 1500; ++i)
    ticks.push_back(Tick(i % 100, 1700000000, 1.0 / 3 + double(i), 2.0 / 3 + double(i), 5000, 0.5));
  auto payloads = EncodeTicks(ticks);
  ASSERT_GT(payloads.size(), 1u);
  size_t total = 0;
  for (const auto& p : payloads) {
    EXPECT_LE(p.size(), kMaxPayload);
    auto back = DecodeTicks(p, 100);
    ASSERT_TRUE(back) << p.substr(0, 80);
    for (const auto& t : *back) EXPECT_EQ(t.quote.bid, ticks[total + size_t(&t - back->data())].quote.bid);
    total += back->size();
  }
  EXPECT_EQ(total, ticks.size());
}

TEST(NotificationsTest, MalformedPayloadsAreRefused) {
  std::string many;
  for (size_t i = 0; i <= kMaxTicksPerPayload; ++i) many += (i ? ";" : "") + std::string("0 1 1 1 1 1");
  struct Case {
    const char* what;
    std::string payload;
  };
  const Case cases[] = {
      {"empty", ""},
      {"fields missing", "0 1700000000 1.1 1.2"},
      {"symbol beyond the table", "24 1700000000 1.1 1.2 1.2 1.1"},
      {"negative symbol", "-1 1700000000 1.1 1.2 1.2 1.1"},
      {"not a number", "0 1700000000 nan 1.2 1.2 1.1"},
      {"infinite", "0 1700000000 1.1 inf 1.2 1.1"},
      {"zero price", "0 1700000000 0 1.2 1.2 1.1"},
      {"negative price", "0 1700000000 1.1 1.2 1.2 -1.1"},
      {"trailing separator", "0 1700000000 1.1 1.2 1.2 1.1;"},
      {"trailing bytes", "0 1700000000 1.1 1.2 1.2 1.1x"},
      {"time beyond 32 bits", "0 99999999999 1.1 1.2 1.2 1.1"},
      {"too many ticks", many},
  };
  for (const auto& c : cases) EXPECT_FALSE(DecodeTicks(c.payload, 24)) << c.what;
  EXPECT_TRUE(DecodeTicks("23 1700000000 1.1 1.2 1.2 1.1", 24));  // the same shape, valid
}

}  // namespace
}  // namespace fw::server
