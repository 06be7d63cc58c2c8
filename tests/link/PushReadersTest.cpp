// The feed loop's readers of pushed messages: success and failure of each, and the order of the
// account push's effects.
#include <gtest/gtest.h>

#include <limits>

#include "link/MemoryChannel.h"
#include "link/PushReaders.h"
#include "link/WireBytes.h"

namespace fw::link {
namespace {

using test::WireBytes;
using Bytes = std::vector<uint8_t>;

// One quote takes 2 + 4 + 4 * 4 = 22 bytes, the size behind the consumed counts in the tests
// below.
WireBytes Quote(int16_t index, int32_t time, float bid, float ask, float high, float low) {
  return WireBytes().i16(index).i32(time).f32(bid).f32(ask).f32(high).f32(low);
}

// The second quote has index -1, which the reader passes on as it is: the index is signed and not
// checked here.
TEST(ReadQuotePacket, RecordsInPacketOrder) {
  MemoryChannel channel(WireBytes()
                            .i16(2)
                            .raw(Quote(3, 1000, 1.25f, 1.2503f, 1.26f, 1.24f).b)
                            .raw(Quote(-1, 1001, 99.5f, 99.55f, 100.0f, 99.0f).b)
                            .b);
  auto quotes = ReadQuotePacket(channel);
  ASSERT_TRUE(quotes);
  ASSERT_EQ(quotes->size(), 2u);
  EXPECT_EQ((*quotes)[0], (core::QuoteRecord{3, 1000, 1.25f, 1.2503f, 1.26f, 1.24f}));
  EXPECT_EQ((*quotes)[1], (core::QuoteRecord{-1, 1001, 99.5f, 99.55f, 100.0f, 99.0f}));
  EXPECT_EQ(channel.remaining(), 0u);
}

TEST(ReadQuotePacket, Failures) {
  // Besides the missing result, each case fixes how many bytes were taken and whether the reader
  // closed the channel.
  struct Case {
    const char* name;
    Bytes bytes;
    size_t consumed;
    bool closed;
  };
  // A zero or missing count leaves the channel open. A count above 4096 closes it before any
  // record is read: 01 10 is 0x1001 = 4097. In the truncated case the 2 count bytes and the single
  // 22-byte quote are used up before the reader closes.
  const Case cases[] = {
      {"count 0 reads nothing more", WireBytes().i16(0).raw(Quote(1, 1, 1, 1, 1, 1).b).b, 2, false},
      {"count 4097 closes", WireBytes().u8(0x01).u8(0x10).raw(Quote(1, 1, 1, 1, 1, 1).b).b, 2, true},
      {"count as unsigned: FFFF closes", WireBytes().u8(0xFF).u8(0xFF).b, 2, true},
      {"no count", WireBytes().u8(1).b, 1, false},
      {"records truncated", WireBytes().i16(2).raw(Quote(1, 1, 1, 1, 1, 1).b).b, 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryChannel channel(c.bytes);
    EXPECT_FALSE(ReadQuotePacket(channel));
    EXPECT_EQ(channel.consumed(), c.consumed);
    EXPECT_EQ(channel.closed(), c.closed);
  }
  // 4096 is the largest count accepted, one below the refused 4097 above.
  WireBytes most = WireBytes().i16(4096);
  for (int i = 0; i < 4096; ++i) most.raw(Quote(int16_t(i), i, 1.1f, 1.2f, 1.3f, 1.0f).b);
  MemoryChannel full(most.b);
  auto quotes = ReadQuotePacket(full);
  ASSERT_TRUE(quotes);
  EXPECT_EQ(quotes->size(), 4096u);
}

TEST(ReadTickPacket, CountByteThenRecords) {
  MemoryChannel channel(WireBytes().u8(2).i16(4).i32(5000).f32(1.1f).f32(1.2f).i16(9).i32(5001).f32(2.1f).f32(2.2f).b);
  std::vector<core::TickRecord> ticks;
  // The result is the number of ticks delivered, not a plain success flag.
  EXPECT_EQ(ReadTickPacket(channel, ticks), 2);
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[0], (core::TickRecord{4, 5000, 1.1f, 1.2f}));
  EXPECT_EQ(ticks[1], (core::TickRecord{9, 5001, 2.1f, 2.2f}));

  // The count is a single byte, so 255 is the most it can hold and there is no larger count to
  // refuse.
  WireBytes most = WireBytes().u8(255);
  for (int i = 0; i < 255; ++i) most.i16(int16_t(i)).i32(i).f32(1.1f).f32(1.2f);
  MemoryChannel full(most.b);
  // The vector still holds the two ticks from before; the result counts only this packet.
  EXPECT_EQ(ReadTickPacket(full, ticks), 255);

  struct Case {
    const char* name;
    Bytes bytes;
    size_t consumed;
    bool closed;
  };
  // All failures give -1, but only a packet that breaks off closes the channel. Two ticks need 28
  // bytes after the count and 27 are there, so 1 + 27 = 28 bytes are consumed.
  const Case failures[] = {
      {"count 0 reads no further", {0, 1, 2, 3}, 1, false},
      {"no count", {}, 0, false},
      {"records truncated", WireBytes().u8(2).zeros(27).b, 28, true},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    MemoryChannel failing(c.bytes);
    EXPECT_EQ(ReadTickPacket(failing, ticks), -1);
    EXPECT_EQ(failing.consumed(), c.consumed);
    EXPECT_EQ(failing.closed(), c.closed);
  }
}

// Prices that are not finite and positive never leave the readers; the records around them do.
TEST(PriceReaders, DropRecordsWithUnusablePrices) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float bid, ask, high, low;
    bool kept;
  };
  // Bid and ask have to be above zero, while high and low may be 0 as long as there is no range
  // yet. NaN, infinity and negative values drop the record in the field where they are tested.
  const Case cases[] = {
      {"good", 1.25f, 1.2503f, 1.26f, 1.24f, true},           {"no high and low yet", 1.25f, 1.2503f, 0, 0, true},
      {"NaN bid", nan, 1.2503f, 1.26f, 1.24f, false},         {"infinite ask", 1.25f, inf, 1.26f, 1.24f, false},
      {"negative bid", -1.25f, 1.2503f, 1.26f, 1.24f, false}, {"zero ask", 1.25f, 0, 1.26f, 1.24f, false},
      {"NaN high", 1.25f, 1.2503f, nan, 1.24f, false},        {"negative low", 1.25f, 1.2503f, 1.26f, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case between two good records, so that the records around it are seen kept.
    MemoryChannel quotes(WireBytes()
                             .i16(3)
                             .raw(Quote(1, 10, 1.1f, 1.2f, 1.3f, 1.0f).b)
                             .raw(Quote(2, 11, c.bid, c.ask, c.high, c.low).b)
                             .raw(Quote(3, 12, 1.1f, 1.2f, 1.3f, 1.0f).b)
                             .b);
    auto got = ReadQuotePacket(quotes);
    ASSERT_TRUE(got);
    // A dropped record only shortens the list; the packet as a whole still succeeds.
    ASSERT_EQ(got->size(), c.kept ? 3u : 2u);
    // Index 3 at the end shows that the reader stepped over the full length of the bad record and
    // stayed aligned.
    EXPECT_EQ(got->back().symbolIndex, 3);
    EXPECT_EQ(quotes.remaining(), 0u);

    // Skips the cases that differ in high or low, since a tick would look good there and the
    // expected result would be wrong. NaN compares unequal, so that case is skipped too.
    if (c.high != 1.26f || c.low != 1.24f) continue;  // ticks carry no range
    MemoryChannel ticks(WireBytes()
                            .u8(3)
                            .i16(1)
                            .i32(10)
                            .f32(1.1f)
                            .f32(1.2f)
                            .i16(2)
                            .i32(11)
                            .f32(c.bid)
                            .f32(c.ask)
                            .i16(3)
                            .i32(12)
                            .f32(1.1f)
                            .f32(1.2f)
                            .b);
    std::vector<core::TickRecord> out;
    // Returns the ticks kept, so 2 here although the count byte says 3.
    EXPECT_EQ(ReadTickPacket(ticks, out), c.kept ? 3 : 2);
    ASSERT_EQ(out.size(), c.kept ? 3u : 2u);
    EXPECT_EQ(out.back().symbolIndex, 3);
    EXPECT_FALSE(ticks.closed());
  }
  // With its only record dropped the packet gives no result, just as for count 0, yet the link
  // stays open because the bytes themselves were complete.
  MemoryChannel onlyBad(WireBytes().i16(1).raw(Quote(1, 10, nan, nan, 0, 0).b).b);
  EXPECT_FALSE(ReadQuotePacket(onlyBad));
  EXPECT_FALSE(onlyBad.closed());
}

// Records the store calls of an account push in order.
struct StoreCalls {
  // Handed out by the getter, so a test can preset fields and see whether they survive the push.
  core::AccountRecord current;
  std::vector<std::string> calls;
  core::AccountRecord stored;
  std::vector<core::TradeRecord> trades;

  // The callbacks hold a pointer to this object, so it has to outlive the target and must not be
  // moved while the target is in use.
  AccountPushTarget Target() {
    return {[this] {
              calls.emplace_back("get");
              return current;
            },
            [this](const core::AccountRecord& a) {
              calls.emplace_back("account");
              stored = a;
            },
            [this](std::vector<core::TradeRecord> t) {
              // The size is noted before the move below empties the vector.
              calls.push_back("trades " + std::to_string(t.size()));
              trades = std::move(t);
            }};
  }
};

// Trades as 136-byte images, all zero except for the ticket in the first four bytes: 500, 501, 502
// and so on.
Bytes TradeImages(size_t count) {
  Bytes out(count * 136, 0);
  for (size_t i = 0; i < count; ++i) core::PutI32(&out[i * 136], int32_t(500 + i));
  return out;
}

TEST(ReadAccountPush, StoresAccountThenTrades) {
  StoreCalls store;
  // Login and equity are not part of the push. Setting them here shows that the reader changes the
  // current record instead of starting from an empty one.
  store.current.SetI32(core::AccountRecord::kLogin, 77);
  store.current.SetF64(core::AccountRecord::kEquity, 123.0);
  // Three doubles for balance, credit and margin, then the trade count, then all trades in one
  // block.
  MemoryChannel channel(WireBytes().f64(5000.25).f64(100.0).f64(250.5).i16(3).literalBlock(TradeImages(3)).b);
  EXPECT_EQ(ReadAccountPush(channel, store.Target()), 1);
  // The account is stored before the trades, and the current record is fetched first because the
  // new values are merged into it.
  EXPECT_EQ(store.calls, (std::vector<std::string>{"get", "account", "trades 3"}));
  EXPECT_EQ(store.stored.Login(), 77);
  EXPECT_EQ(store.stored.Equity(), 123.0);  // the rest of the current record is kept
  EXPECT_EQ(store.stored.Balance(), 5000.25);
  EXPECT_EQ(store.stored.Credit(), 100.0);
  EXPECT_EQ(store.stored.Margin(), 250.5);
  ASSERT_EQ(store.trades.size(), 3u);
  EXPECT_EQ(store.trades[2].Ticket(), 502);
}

TEST(ReadAccountPush, PartialEffectsOnFailure) {
  WireBytes values = WireBytes().f64(1).f64(2).f64(3);
  struct Case {
    const char* name;
    Bytes bytes;
    int result;
    std::vector<std::string> calls;
    bool closed = false;  // the trades of a refused count would be read as messages
  };
  // A well-formed block that holds 136 bytes where the count calls for 272.
  Bytes shortBlock = WireBytes(values).i16(2).literalBlock(TradeImages(1)).b;
  Bytes cutBlock = WireBytes(values).i16(2).literalBlock(TradeImages(2)).b;
  // Takes the end off the block itself, so here the input runs out rather than the sizes
  // disagreeing.
  cutBlock.resize(cutBlock.size() - 10);
  // The effects depend on how far the message gets. The account is stored once its three values
  // are in; the trades are emptied once a count is in, even if the block then fails. Only a count
  // out of range closes the channel in the reader. The count is signed here, so -4 is refused as
  // negative.
  const Case cases[] = {
      {"trade count 0 empties the trades and goes on", WireBytes(values).i16(0).b, 1, {"get", "account", "trades 0"}},
      {"negative count empties them and ends the link",
       WireBytes(values).i16(-4).b,
       0,
       {"get", "account", "trades 0"},
       true},
      {"count 4097 likewise", WireBytes(values).i16(4097).b, 0, {"get", "account", "trades 0"}, true},
      {"block of one trade for two", shortBlock, 0, {"get", "account", "trades 0"}},
      {"block cut short", cutBlock, 0, {"get", "account", "trades 0"}},
      {"no trade count: account stored, trades untouched", values.b, 0, {"get", "account"}},
      {"values cut short: nothing stored", WireBytes().f64(1).f64(2).b, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreCalls store;
    MemoryChannel channel(c.bytes);
    EXPECT_EQ(ReadAccountPush(channel, store.Target()), c.result);
    EXPECT_EQ(store.calls, c.calls);
    EXPECT_EQ(channel.closed(), c.closed);
  }
}

TEST(ReadMail, BlockUpTo65535Bytes) {
  Bytes mail(300, 'm');
  MemoryChannel channel(WireBytes().literalBlock(mail).b);
  Bytes got;
  EXPECT_EQ(ReadMail(channel, got), 1);
  EXPECT_EQ(got, mail);

  // The largest mail accepted; one byte more is refused below.
  Bytes largest(65535, 'x');
  MemoryChannel big(WireBytes().literalBlock(largest).b);
  EXPECT_EQ(ReadMail(big, got), 1);
  EXPECT_EQ(got.size(), 65535u);

  // The stated size alone is enough for the refusal, as no data follows the two numbers.
  MemoryChannel tooBig(WireBytes().i32(65536).i32(0).b);
  EXPECT_EQ(ReadMail(tooBig, got), 0);
  // The block claims 301 bytes but its data gives 300, and a mail of the wrong length is refused
  // rather than delivered short.
  MemoryChannel corrupt(WireBytes().literalBlockSized(mail, 301).b);
  EXPECT_EQ(ReadMail(corrupt, got), 0);
}

TEST(ReadNews, HeadlineFields) {
  // The time text has 19 characters before the xyz, so in the 20-byte field the x falls on byte
  // 19, where the reader puts the terminator.
  MemoryChannel channel(WireBytes()
                            .i32(4711)
                            .text("2026.12.13 19:30:00xyz", 20)
                            .i16(12)
                            .raw(reinterpret_cast<const uint8_t*>("Rates steady"), 12)
                            .b);
  core::NewsRecord news;
  EXPECT_EQ(ReadNews(channel, news), 1);
  EXPECT_EQ(news.NewsId(), 4711);
  // The message carries one number, which the reader stores both as id and as sequence.
  EXPECT_EQ(news.Sequence(), 4711);
  EXPECT_EQ(news.TimeText(), "2026.12.13 19:30:00");  // byte 19 forced to NUL
  EXPECT_EQ(news.Subject(), "Rates steady");

  struct Case {
    const char* name;
    Bytes bytes;
  };
  // 255 is the longest subject accepted, and a time field of zeros is no error.
  Bytes longest = WireBytes().i32(1).zeros(20).i16(255).b;
  longest.resize(longest.size() + 255, 'a');
  MemoryChannel ok(longest);
  EXPECT_EQ(ReadNews(ok, news), 1);
  EXPECT_EQ(news.Subject(), std::string(255, 'a'));

  // The length is read as signed and has to lie between 1 and 255; the last two cases have valid
  // lengths or none but run out of bytes.
  const Case failures[] = {
      {"length 256", WireBytes().i32(1).zeros(20).i16(256).zeros(256).b},
      {"length 0", WireBytes().i32(1).zeros(20).i16(0).b},
      {"length negative", WireBytes().i32(1).zeros(20).i16(-1).b},
      {"subject cut short", WireBytes().i32(1).zeros(20).i16(10).zeros(9).b},
      {"time text cut short", WireBytes().i32(1).zeros(19).b},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    MemoryChannel failing(c.bytes);
    // A fresh record for each case, since the equality check below proves that a failed read has
    // left every field alone, even when the id and time had already arrived.
    core::NewsRecord untouched;
    EXPECT_EQ(ReadNews(failing, untouched), 0);
    EXPECT_EQ(untouched, core::NewsRecord{});
  }
}

}  // namespace
}  // namespace fw::link
