// The simulated market: bar times, history from one price path, sessions and the symbol table.
#include <gtest/gtest.h>

#include <set>

#include "Market.h"
#include "SymbolCatalog.h"

namespace fw::server {
namespace {

// 2026-03-16 was a Monday.
constexpr int64_t kMonday = 1773619200;

TEST(BarTimeTest, AlignsToThePeriodAndWeeksStartOnMonday) {
  struct Case {
    int64_t t;
    int32_t period;
    int32_t expected;
  } cases[] = {
      {kMonday + 3599, 60, int32_t(kMonday)},
      {kMonday + 3600, 60, int32_t(kMonday + 3600)},
      {kMonday + 7 * 60 + 59, 5, int32_t(kMonday + 5 * 60)},
      {kMonday + 86400 * 4 + 3600, 10080, int32_t(kMonday)},          // Friday
      {kMonday - 3600, 10080, int32_t(kMonday)},                      // Sunday belongs to the next week
      {kMonday - 86400 - 3600, 10080, int32_t(kMonday - 7 * 86400)},  // Saturday
      {kMonday + 100, 1440, int32_t(kMonday)},
  };
  for (const auto& c : cases) EXPECT_EQ(BarTime(c.t, c.period), c.expected) << c.t << " / " << c.period;
}

class MarketTest : public ::testing::Test {
 protected:
  Market market_{BuiltinSymbols(), 7, kMonday + 2 * 86400 + 12 * 3600, 60};
};

TEST_F(MarketTest, BuiltinTableCoversTheKindsOfSymbol) {
  auto symbols = BuiltinSymbols();
  ASSERT_GE(symbols.size(), 24u);
  std::set<int> profitModes, execModes;
  bool inverted = false, untradable = false, daySession = false;
  for (const auto& s : symbols) {
    EXPECT_LE(s.name.size(), 7u) << s.name;
    profitModes.insert(int(s.profitMode));
    execModes.insert(int(s.executionMode));
    inverted |= s.inverted == 1;
    untradable |= s.tradeAllowed == 0;
    daySession |= s.sessionEnd[3] - s.sessionStart[3] < 1440 && s.profitMode == core::ProfitMode::Cfd;
  }
  EXPECT_EQ(profitModes, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(execModes, (std::set<int>{0, 1, 2}));
  EXPECT_TRUE(inverted);
  EXPECT_TRUE(untradable);
  EXPECT_TRUE(daySession);
  EXPECT_EQ(market_.TableBytes().size(), symbols.size() * 672);
}

TEST_F(MarketTest, LongerPeriodsAggregateTheSameBars) {
  auto i = market_.FindByName("EURUSD").value();
  auto h1 = market_.History(i, 60, 0, 1000000);
  auto h4 = market_.History(i, 240, 0, 1000000);
  auto d1 = market_.History(i, 1440, 0, 1000000);
  ASSERT_FALSE(h1.empty());
  ASSERT_FALSE(d1.empty());
  // Each daily bar spans exactly the hourly bars of its day.
  for (const auto& day : d1) {
    double low = 1e9, high = 0;
    int volume = 0;
    core::Bar first{}, last{};
    bool any = false;
    for (const auto& h : h1) {
      if (h.time < day.time || h.time >= day.time + 86400) continue;
      if (!any) first = h;
      last = h;
      any = true;
      low = std::min(low, h.low);
      high = std::max(high, h.high);
      volume += h.volume;
    }
    ASSERT_TRUE(any);
    EXPECT_EQ(day.open, first.open);
    EXPECT_EQ(day.close, last.close);
    EXPECT_EQ(day.low, low);
    EXPECT_EQ(day.high, high);
    EXPECT_EQ(day.volume, volume);
  }
  for (size_t k = 1; k < h4.size(); ++k) EXPECT_LT(h4[k - 1].time, h4[k].time);
  for (const auto& b : h4) {
    EXPECT_EQ(b.time % (240 * 60), 0);
    EXPECT_LE(b.low, std::min(b.open, b.close));
    EXPECT_GE(b.high, std::max(b.open, b.close));
  }
}

TEST_F(MarketTest, HistoryHonoursFromAndLimitAndKnowsNoWeekend) {
  auto i = market_.FindByName("EURUSD").value();
  auto all = market_.History(i, 60, 0, 1000000);
  auto recent = market_.History(i, 60, all[all.size() - 10].time, 1000000);
  EXPECT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.back(), all.back());
  auto newest = market_.History(i, 60, 0, 3);
  ASSERT_EQ(newest.size(), 3u);
  EXPECT_EQ(newest.front(), all[all.size() - 3]);
  for (const auto& b : all) EXPECT_TRUE(market_.Info(i).InSession(b.time)) << b.time;
  auto weeks = market_.History(i, 10080, 0, 100);
  for (const auto& w : weeks) EXPECT_EQ(BarTime(w.time, 10080), w.time);
  EXPECT_TRUE(market_.History(i, 1, int32_t(kMonday + 30 * 86400), 100).empty());
}

TEST_F(MarketTest, StepMovesQuotesOfOpenSymbolsWithinTheDayRange) {
  int64_t now = kMonday + 2 * 86400 + 12 * 3600 + 1;
  auto ticks = market_.Step(now, 200);
  ASSERT_FALSE(ticks.empty());
  for (const auto& t : ticks) {
    const auto& q = market_.Current(t.symbol);
    EXPECT_EQ(q.time, now);
    EXPECT_LT(q.bid, q.ask);
    EXPECT_LE(q.low, q.bid);
    EXPECT_GE(q.high, q.ask);
  }
  // Saturday: nothing trades.
  EXPECT_TRUE(market_.Step(kMonday + 5 * 86400 + 3600, 200).empty());
}

TEST(MarketSeedTest, SameSeedSamePath) {
  Market a(BuiltinSymbols(), 42, kMonday, 20), b(BuiltinSymbols(), 42, kMonday, 20),
      c(BuiltinSymbols(), 43, kMonday, 20);
  EXPECT_EQ(a.History(0, 60, 0, 100000), b.History(0, 60, 0, 100000));
  EXPECT_NE(a.History(0, 60, 0, 100000), c.History(0, 60, 0, 100000));
}

}  // namespace
}  // namespace fw::server
