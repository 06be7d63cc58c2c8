// Ticks and full quotes applied to the Market Watch list, and the price hand-off records.
#include <gtest/gtest.h>

#include "market/SecuritiesDatabase.h"
#include "support/SymbolFixtures.h"
#include "support/TempDir.h"

namespace fw::market {
namespace {

using core::PriceUpdate;
using core::QuoteRecord;
using core::TickRecord;
using test::MakeSymbol;

// Timestamps are counted in seconds, so a day number is time / 86400. kMonday is an exact multiple
// (19723 * 86400), which puts kMonday + kDay - 1 still in day 19723 and kMonday + kDay in day
// 19724.
constexpr int32_t kDay = 86400;
constexpr int32_t kMonday = 1704067200;  // 2024-01-01 00:00

class PriceProcessingTest : public ::testing::Test {
 protected:
  // dir_ has to be declared before db_, because members are built in declaration order and db_
  // takes its path. Four symbols are offered but only three shown: USDCHF stays hidden for the
  // skip test. The sink copies each handed-off price into sunk_ in the order it arrives.
  PriceProcessingTest() : db_(dir_.path()) {
    db_.ReplaceSymbols({MakeSymbol("EURUSD", 1, 4), MakeSymbol("USDJPY", 2, 2), MakeSymbol("GBPUSD5", 3, 5),
                        MakeSymbol("USDCHF", 4, 4)});
    for (const char* name : {"EURUSD", "USDJPY", "GBPUSD5"}) db_.ShowSymbol(name);
    db_.SetPriceSink([this](const PriceUpdate& u) { sunk_.push_back(u); });
  }

  // Uses EXPECT rather than ASSERT because a gtest ASSERT can only return from a void function.
  // After a miss the test therefore goes on with whatever FindEntry left in e.
  MarketWatchEntry Entry(const char* name) {
    MarketWatchEntry e;
    EXPECT_TRUE(db_.FindEntry(name, e)) << name;
    return e;
  }

  test::TempDir dir_;
  SecuritiesDatabase db_;
  std::vector<PriceUpdate> sunk_;
};

// The packet holds the newest tick first, so walking it backwards applies times +10, +15, +20 in
// chronological order. EURUSD first gets bid 1.1990, which stays as the low, then ask 1.2003,
// which becomes the high. The sum of bid and ask grows from 2.3983 to 2.4004, hence Rising.
TEST_F(PriceProcessingTest, PacketIsAppliedLastRecordFirst) {
  TickRecord packet[] = {
      {1, kMonday + 20, 1.2001f, 1.2003f}, {2, kMonday + 15, 110.5f, 110.52f}, {1, kMonday + 10, 1.1990f, 1.1993f}};
  db_.ApplyTicks(packet, 3);
  // The entry ends with the first record; the bar series saw the later one first.
  MarketWatchEntry e = Entry("EURUSD");
  // Exact comparison with a double works only because the price is rounded to the symbol's digits:
  // the float 1.2001f merely widened to double would not equal 1.2001.
  EXPECT_EQ(e.bid, 1.2001);
  EXPECT_EQ(e.ask, 1.2003);
  EXPECT_EQ(e.time, kMonday + 20);
  EXPECT_EQ(e.low, 1.1990);
  EXPECT_EQ(e.high, 1.2003);
  EXPECT_EQ(e.direction, Rising);
  EXPECT_EQ(sunk_, (std::vector<PriceUpdate>{{kMonday + 10, "EURUSD", 1.199, 1.1993},
                                             {kMonday + 15, "USDJPY", 110.5, 110.52},
                                             {kMonday + 20, "EURUSD", 1.2001, 1.2003}}));
}

// Direction comes from bid + ask, not from the bid alone: 1.2000 + 1.2003 and 1.2001 + 1.2002 both
// make 2.4003, so the old direction stays even though the bid rose. High and low restart whenever
// the day number differs, even if the new day is the lower one.
TEST_F(PriceProcessingTest, TickRules) {
  // Each case starts from a stored entry and applies one tick to EURUSD.
  struct Case {
    const char* what;
    int32_t storedTime;
    // A stored low of 0 means no low yet. Without that rule the minimum of 0 and a bid of 1.2050
    // would remain 0 for the rest of the day.
    double storedBid, storedAsk, storedHigh, storedLow;
    int32_t storedDirection;
    TickRecord tick;
    double bid, ask, high, low;
    int32_t direction;
  } cases[] = {
      {"rising",
       kMonday,
       1.2000,
       1.2003,
       1.2010,
       1.1990,
       Falling,
       {1, kMonday + 60, 1.2001f, 1.2004f},
       1.2001,
       1.2004,
       1.2010,
       1.1990,
       Rising},
      {"falling",
       kMonday,
       1.2000,
       1.2003,
       1.2010,
       1.1990,
       Rising,
       {1, kMonday + 60, 1.1999f, 1.2002f},
       1.1999,
       1.2002,
       1.2010,
       1.1990,
       Falling},
      {"same sum keeps the direction",
       kMonday,
       1.2000,
       1.2003,
       1.2010,
       1.1990,
       Falling,
       {1, kMonday + 60, 1.2001f, 1.2002f},
       1.2001,
       1.2002,
       1.2010,
       1.1990,
       Falling},
      {"same sum keeps an unknown direction",
       kMonday,
       1.2000,
       1.2003,
       1.2010,
       1.1990,
       DirectionUnknown,
       {1, kMonday + 60, 1.2001f, 1.2002f},
       1.2001,
       1.2002,
       1.2010,
       1.1990,
       DirectionUnknown},
      {"high follows the ask, low the bid",
       kMonday,
       1.2000,
       1.2003,
       1.2003,
       1.2000,
       Rising,
       {1, kMonday + 60, 1.1995f, 1.2020f},
       1.1995,
       1.2020,
       1.2020,
       1.1995,
       Rising},
      {"a zero low takes the bid",
       kMonday,
       1.2000,
       1.2003,
       1.2003,
       0.0,
       Rising,
       {1, kMonday + 60, 1.2050f, 1.2053f},
       1.2050,
       1.2053,
       1.2053,
       1.2050,
       Rising},
      {"a new day resets high and low",
       kMonday,
       1.2000,
       1.2003,
       1.3000,
       1.1000,
       Rising,
       {1, kMonday + kDay, 1.2001f, 1.2004f},
       1.2001,
       1.2004,
       1.2004,
       1.2001,
       Rising},
      {"the last second of the day is the same day",
       kMonday,
       1.2000,
       1.2003,
       1.3000,
       1.1000,
       Rising,
       {1, kMonday + kDay - 1, 1.2001f, 1.2004f},
       1.2001,
       1.2004,
       1.3000,
       1.1000,
       Rising},
      {"days compare as unsigned",
       -kDay,
       1.2000,
       1.2003,
       1.3000,
       1.1000,
       Rising,
       {1, int32_t(0x80000000u), 1.2001f, 1.2004f},
       1.2001,
       1.2004,
       1.2004,
       1.2001,
       Rising},
      {"first tick of a new entry",
       0,
       0.0,
       0.0,
       0.0,
       0.0,
       DirectionUnknown,
       {1, kMonday, 1.2001f, 1.2004f},
       1.2001,
       1.2004,
       1.2004,
       1.2001,
       Rising},
  };
  for (const auto& c : cases) {
    // Plant the stored state through a full quote (which sets prices and leaves direction alone)
    // after a tick that gives the wanted direction.
    QuoteRecord setup{1, c.storedTime, float(c.storedBid), float(c.storedAsk), float(c.storedHigh), float(c.storedLow)};
    // A fresh database per case keeps state from leaking between cases. It shares the folder with
    // db_, but as LoadMarketWatch is not called its list starts empty.
    SecuritiesDatabase db(dir_.path());
    db.ReplaceSymbols({MakeSymbol("EURUSD", 1, 4)});
    db.ShowSymbol("EURUSD");
    if (c.storedDirection != DirectionUnknown) {
      // The first tick sets a known sum of 2; the second moves it to 4 for Rising or to 1 for
      // Falling. They go in as two calls because a single packet would be applied in reverse.
      TickRecord a{1, 0, 1.0f, 1.0f},
          b{1, 0, c.storedDirection == Rising ? 2.0f : 0.5f, c.storedDirection == Rising ? 2.0f : 0.5f};
      db.ApplyTicks(&a, 1);
      db.ApplyTicks(&b, 1);
    }
    // Skipped for the new-entry case, whose row must stay exactly as ShowSymbol made it, with zero
    // time and prices.
    if (c.storedTime != 0 || c.storedBid != 0) db.ApplyQuotes(&setup, 1);
    MarketWatchEntry before;
    ASSERT_TRUE(db.FindEntry("EURUSD", before));
    // Checks the planted state before the tick under test, so a broken setup is not mistaken for a
    // broken rule.
    ASSERT_EQ(before.direction, c.storedDirection) << c.what;

    TickRecord tick = c.tick;
    db.ApplyTicks(&tick, 1);
    MarketWatchEntry e;
    ASSERT_TRUE(db.FindEntry("EURUSD", e));
    EXPECT_EQ(e.bid, c.bid) << c.what;
    EXPECT_EQ(e.ask, c.ask) << c.what;
    EXPECT_EQ(e.high, c.high) << c.what;
    EXPECT_EQ(e.low, c.low) << c.what;
    EXPECT_EQ(e.direction, c.direction) << c.what;
    // The tick's time is taken over even when it is earlier than the stored one, as in the
    // unsigned day case.
    EXPECT_EQ(e.time, c.tick.time) << c.what;
    EXPECT_EQ(e.changed, 1) << c.what;
  }
}

// Five digits are capped at four, so 1.234567 and 1.234612 both become 1.2346 and the spread
// vanishes. USDJPY has two digits: 110.123 gives 110.12 and 110.157 gives 110.16.
TEST_F(PriceProcessingTest, PricesAreRoundedToAtMostFourDigits) {
  TickRecord packet[] = {{3, kMonday, 1.234567f, 1.234612f}, {2, kMonday, 110.123f, 110.157f}};
  db_.ApplyTicks(packet, 2);
  EXPECT_EQ(Entry("GBPUSD5").bid, 1.2346);
  EXPECT_EQ(Entry("GBPUSD5").ask, 1.2346);
  EXPECT_EQ(Entry("USDJPY").bid, 110.12);
  EXPECT_EQ(Entry("USDJPY").ask, 110.16);
}

TEST_F(PriceProcessingTest, UnknownAndHiddenSymbolsAreSkipped) {
  int position = 0;
  MarketWatchEntry e;
  // Showing the symbols in the fixture marked their rows as changed. Draining those marks first
  // means that any mark found later must come from the ticks.
  while (db_.NextChanged(position, e)) {
  }
  // Index 99 is in no table; index 4 is USDCHF, which is offered but not shown.
  TickRecord packet[] = {{99, kMonday, 1.0f, 1.1f}, {4, kMonday, 0.91f, 0.9103f}};
  db_.ApplyTicks(packet, 2);
  EXPECT_TRUE(sunk_.empty());
  // NextChanged moves position forward, so the scan has to restart at 0 to cover the whole list
  // again.
  position = 0;
  EXPECT_FALSE(db_.NextChanged(position, e));
  EXPECT_FALSE(db_.FindEntry("USDCHF", e));

  // The trade hand-off still carries the hidden symbol, and an empty name for the unknown one.
  std::vector<PriceUpdate> updates(2);
  // The output array must already have room for one update per tick, since only a bare pointer is
  // passed. An unknown index keeps its time but gets zero prices.
  db_.BuildPriceUpdates(packet, 2, updates.data());
  EXPECT_EQ(updates, (std::vector<PriceUpdate>{{kMonday, "", 0.0, 0.0}, {kMonday, "USDCHF", 0.91, 0.9103}}));
}

TEST_F(PriceProcessingTest, BuildPriceUpdatesKeepsPacketOrder) {
  TickRecord packet[] = {{1, kMonday + 1, 1.20004f, 1.20026f}, {3, kMonday + 2, 1.55557f, 1.55591f}};
  // Filled with stale values to show that every field is overwritten. Unlike ApplyTicks, the
  // result follows the packet from front to back, so updates[i] belongs to packet[i], with prices
  // rounded the same way: 1.20026 becomes 1.2003.
  std::vector<PriceUpdate> updates(2, PriceUpdate{7, "stale", 9.0, 9.0});
  db_.BuildPriceUpdates(packet, 2, updates.data());
  EXPECT_EQ(updates,
            (std::vector<PriceUpdate>{{kMonday + 1, "EURUSD", 1.2, 1.2003}, {kMonday + 2, "GBPUSD5", 1.5556, 1.5559}}));
}

TEST_F(PriceProcessingTest, FullQuotesAreStoredAsSent) {
  TickRecord tick{1, kMonday, 1.2000f, 1.2003f};
  db_.ApplyTicks(&tick, 1);
  // The tick above reached the sink. Clearing it here lets the last check show that full quotes do
  // not go there.
  sunk_.clear();
  QuoteRecord packet[] = {{1, kMonday + 50, 1.25f, 1.2503f, 1.2401f, 1.1901f},
                          {1, kMonday + 40, 1.0f, 1.0f, 1.0f, 1.0f},
                          {77, kMonday, 1.0f, 1.0f, 1.0f, 1.0f}};
  // Walked from the back: index 77 is skipped, the 1.0 record is stored, then the 1.25 record
  // overwrites it. High and low come straight from the record, so 1.2401 stays below the ask of
  // 1.2503.
  db_.ApplyQuotes(packet, 3);
  MarketWatchEntry e = Entry("EURUSD");
  // The first record wins; a high below the ask is kept, and the direction is not touched.
  EXPECT_EQ(e.time, kMonday + 50);
  EXPECT_EQ(e.bid, 1.25);
  EXPECT_EQ(e.ask, 1.2503);
  EXPECT_EQ(e.high, 1.2401);
  EXPECT_EQ(e.low, 1.1901);
  EXPECT_EQ(e.direction, Rising);
  EXPECT_TRUE(sunk_.empty());
}

}  // namespace
}  // namespace fw::market
