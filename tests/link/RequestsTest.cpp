// The client's requests after login, from byte fixtures written from the layout tables.
#include <gtest/gtest.h>

#include <cmath>

#include "link/MemoryChannel.h"
#include "link/Requests.h"
#include "link/WireBar.h"
#include "link/WireBytes.h"

namespace fw::link {
namespace {

using test::WireBytes;
using Bytes = std::vector<uint8_t>;

TEST(RequestSymbols, SendsDigestAndCountsWholeRecordsOfTheBlock) {
  SymbolsDigest digest;
  // Sixteen different bytes, A0 to AF, so a shifted or reordered digest would not pass.
  for (size_t i = 0; i < 16; ++i) digest[i] = uint8_t(0xA0 + i);
  // Records are 672 bytes, and 1345 / 672 leaves 2 whole records. The stray byte is set to a
  // nonzero value below and must not produce a third.
  Bytes table(1345, 0);  // two records and one stray byte
  std::memcpy(table.data(), "EURUSD", 6);
  core::PutI32(&table[core::SymbolRecord::kDigits], 5);
  std::memcpy(table.data() + 672, "GBPUSD", 6);
  core::PutI32(&table[672 + core::SymbolRecord::kSymbolIndex], 7);
  table[1344] = 0x77;

  MemoryChannel channel(WireBytes().u8(0).literalBlock(table).b);
  auto symbols = RequestSymbols(channel, digest);
  EXPECT_EQ(channel.sent(), WireBytes().u8(0x02).raw(digest.data(), 16).b);
  ASSERT_TRUE(symbols);
  ASSERT_EQ(symbols->size(), 2u);
  EXPECT_EQ((*symbols)[0].Name(), "EURUSD");
  EXPECT_EQ((*symbols)[0].Digits(), 5);
  EXPECT_EQ((*symbols)[1].Name(), "GBPUSD");
  EXPECT_EQ((*symbols)[1].SymbolIndex(), 7);
}

TEST(RequestSymbols, NothingNewWhenRefusedOrBroken) {
  // The closed column differs by cause: a missing result byte closes the channel, while a refusal,
  // an oversized table or a truncated block leaves it open. The caller gets an empty result for
  // all of them.
  struct Case {
    const char* name;
    Bytes reply;
    bool closed;
  };
  // As literals, 100 bytes need 13 flag bytes, hence the packed size 113 in the truncated case, of
  // which 50 bytes arrive.
  Bytes big(100, 0);
  const Case cases[] = {
      {"server keeps the stored table", WireBytes().u8(1).b, false},
      {"other nonzero result", WireBytes().u8(5).b, false},
      {"no answer", {}, true},
      {"table above 524288 bytes", WireBytes().u8(0).i32(524289).i32(0).b, false},
      {"truncated block", WireBytes().u8(0).i32(100).i32(113).raw(big.data(), 50).b, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryChannel channel(c.reply);
    EXPECT_FALSE(RequestSymbols(channel, SymbolsDigest{}));
    EXPECT_EQ(channel.closed(), c.closed);
  }
}

TEST(SendSubscription, CountThenIndexes) {
  MemoryChannel channel;
  // The -1 shows that indexes travel as signed 16-bit values, low byte first: it becomes FF FF.
  const int16_t indexes[] = {3, 7, -1};
  EXPECT_EQ(SendSubscription(channel, indexes), 1);
  EXPECT_EQ(channel.sent(), (Bytes{0x02, 3, 0, 3, 0, 7, 0, 0xFF, 0xFF}));
  MemoryChannel empty;
  // An empty list is still sent, as a count of 0, and reports success.
  EXPECT_EQ(SendSubscription(empty, {}), 1);
  EXPECT_EQ(empty.sent(), (Bytes{0x02, 0, 0}));
  MemoryChannel broken;
  broken.Close();
  EXPECT_EQ(SendSubscription(broken, indexes), 0);
}

TEST(SendPing, OneByte) {
  MemoryChannel channel;
  // No reply is queued, so success depends on the send alone.
  EXPECT_EQ(SendPing(channel), 1);
  EXPECT_EQ(channel.sent(), Bytes{0x17});
}

// Builds an account reply of 155 bytes, packed without padding: the single type byte puts the
// first int at offset 2 and the double at offset 6. The type is 'd' for a demo account and 'r' for
// a real one.
WireBytes AccountReply(uint8_t type) {
  std::string name(64, 'N');  // no NUL within the field: byte 63 is forced
  return WireBytes()
      .u8(0)
      .u8(type)
      .i32(0x11223344)
      .f64(10000.5)
      .i32(1)
      .i32(50)
      .u8(3)
      .i32(0x55667788)
      .text(name, 64)
      .text("Group A", 64);
}

TEST(RequestAccount, FillsRecordAndEntryFromTheReply) {
  MemoryChannel channel(AccountReply('d').b);
  // The reply carries no login, password or server, so those parts of the entry and the record's
  // login come from the channel. Address and port are joined with a colon.
  channel.SetLogin(123456, "secret", "127.0.0.1", 2000);
  core::AccountEntry entry;
  core::AccountRecord record;
  ASSERT_EQ(RequestAccount(channel, entry, record), Result::Ok);
  EXPECT_EQ(channel.sent(), Bytes{0x07});
  // Nothing may be left unread, or the next request on this channel would take the rest as its own
  // reply.
  EXPECT_EQ(channel.remaining(), 0u);

  using A = core::AccountRecord;
  EXPECT_EQ(record.Login(), 123456);
  EXPECT_EQ(record.Demo(), 1);
  EXPECT_EQ(record.I32(A::kWord197), 0x11223344);
  EXPECT_EQ(record.Balance(), 10000.5);
  // The reply holds one amount, which fills both balance and free margin; equity is left at 0.
  EXPECT_EQ(record.FreeMargin(), 10000.5);
  EXPECT_EQ(record.FreeMarginMode(), 1);
  EXPECT_EQ(record.MarginCallLevel(), 50);
  EXPECT_EQ(record.MarginCallMode(), 3);
  EXPECT_EQ(record.I32(A::kWord193), 0x55667788);
  EXPECT_EQ(record.Name(), std::string(63, 'N'));
  EXPECT_EQ(record.Second(), "Group A");
  EXPECT_EQ(record.Equity(), 0.0);

  EXPECT_EQ(entry.number, 123456);
  EXPECT_EQ(entry.password, "secret");
  EXPECT_EQ(entry.server, "127.0.0.1:2000");
  EXPECT_EQ(entry.demo, 1);
  EXPECT_EQ(entry.name, std::string(63, 'N'));
  EXPECT_EQ(entry.second, "Group A");
  EXPECT_EQ(entry.balance, 10000.5);

  // Entry and record are reused while still marked as demo, so the second reply has to reset the
  // flag to 0 rather than just leave it alone.
  MemoryChannel real(AccountReply('r').b);
  ASSERT_EQ(RequestAccount(real, entry, record), Result::Ok);
  EXPECT_EQ(record.Demo(), 0);
  EXPECT_EQ(entry.demo, 0);
}

TEST(RequestAccount, FailuresCloseAndReturnTheCode) {
  // 154 of 155 bytes: everything but the last byte of the final text.
  Bytes truncated = AccountReply('d').b;
  truncated.pop_back();
  struct Case {
    const char* name;
    Bytes reply;
    bool sendFails;
    int result;
  };
  // The first case has a complete reply waiting, so code 2 there must come from the failed send
  // and not from the read.
  const Case cases[] = {
      {"send fails", AccountReply('d').b, true, 2},
      {"no result byte", {}, false, 2},
      {"refused as invalid account", {6}, false, 6},
      {"reply one byte short", truncated, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryChannel channel(c.reply);
    if (c.sendFails) channel.FailSendsAfter(0);
    core::AccountEntry entry;
    core::AccountRecord record;
    EXPECT_EQ(Code(RequestAccount(channel, entry, record)), c.result);
    // A refusal closes the channel here too, unlike in RequestSymbols, where a nonzero result
    // leaves it open.
    EXPECT_TRUE(channel.closed());
    // The record must still equal a default one, even when just the last byte is missing, so
    // fields may be stored only once the whole reply has arrived.
    EXPECT_EQ(record, core::AccountRecord{});
  }
}

TEST(RequestNewsBody, TextOfTheBlock) {
  std::string text = "Rates unchanged.\r\nMore later.";
  MemoryChannel channel(WireBytes().u8(0).literalBlock(Bytes(text.begin(), text.end())).b);
  // The four bytes of the number differ, so the check below proves it is sent low byte first.
  auto body = RequestNewsBody(channel, 0x01020304);
  EXPECT_EQ(channel.sent(), (Bytes{0x16, 4, 3, 2, 1}));
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, text);

  struct Case {
    const char* name;
    Bytes reply;
  };
  // 65536 is one above the largest text accepted and is refused from the size alone, as no packed
  // data follows it.
  const Case failures[] = {
      {"refused", {3}},
      {"text above 65535", WireBytes().u8(0).i32(65536).i32(0).b},
      {"block short", WireBytes().u8(0).literalBlockSized(Bytes(10, 'x'), 11).b},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    MemoryChannel failing(c.reply);
    EXPECT_FALSE(RequestNewsBody(failing, 1));
  }
}

// Builds count records of 136 bytes with the ticket at offset 0 and the symbol at offset 8.
// Tickets run from 1000, so a record read at the wrong stride shows a wrong ticket.
Bytes TradeImages(size_t count) {
  Bytes out(count * 136, 0);
  for (size_t i = 0; i < count; ++i) {
    core::PutI32(&out[i * 136], int32_t(1000 + i));
    std::memcpy(&out[i * 136 + 8], "EURUSD", 6);
  }
  return out;
}

TEST(RequestClosedTrades, CountBoundsAndExactBlock) {
  MemoryChannel channel(WireBytes().i32(2).literalBlock(TradeImages(2)).b);
  auto trades = RequestClosedTrades(channel, 3);
  EXPECT_EQ(channel.sent(), WireBytes().u8(0x20).i32(3).i32(0).b);
  ASSERT_TRUE(trades);
  ASSERT_EQ(trades->size(), 2u);
  EXPECT_EQ((*trades)[1].Ticket(), 1001);
  EXPECT_EQ((*trades)[1].Symbol(), "EURUSD");

  struct Case {
    const char* name;
    Bytes reply;
    // How far the channel was read before giving up. A bad count stops after its 4 bytes. The
    // short block is read to its end: 8 bytes of sizes, then 136 literals with 17 flag bytes, 153
    // in all, before the mismatch with the count is found.
    size_t consumed;
  };
  const Case failures[] = {
      {"count 0", WireBytes().i32(0).b, 4},
      {"count negative", WireBytes().i32(-5).b, 4},
      {"count 32759", WireBytes().i32(32759).b, 4},
      {"block holds one record of two", WireBytes().i32(2).literalBlock(TradeImages(1)).b, 4 + 8 + 153},
      {"no count", {}, 0},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    MemoryChannel failing(c.reply);
    EXPECT_FALSE(RequestClosedTrades(failing, 0));
    EXPECT_EQ(failing.consumed(), c.consumed);
  }
}

// The field order is time, open, low, high, close, volume, with low before high. Time and volume
// grow with i, so a bar can be recognised after others were dropped.
WireBar GoodBar(int i) { return {1600000000 + 60 * i, 1.2500f, 1.2400f, 1.2600f, 1.2550f, 10 + i}; }

Bytes BarImages(const std::vector<WireBar>& bars) {
  Bytes out(bars.size() * 24);
  // Each image is 24 bytes, six values of four bytes, written at a fixed stride.
  for (size_t i = 0; i < bars.size(); ++i) WriteWireBar(&out[i * 24], bars[i]);
  return out;
}

TEST(RequestHistory, DropsInvalidBarsAndJournalsTheirCount) {
  // Declared before the request so that it can collect the line the request writes.
  test::JournalLines journal;
  std::vector<WireBar> bars;
  bars.reserve(100);
  for (int i = 0; i < 100; ++i) bars.push_back(GoodBar(i));
  // Swapping puts 1.26 in low and 1.24 in high. Three bars are spoilt, including the last, so 97
  // of 100 remain.
  for (int i : {5, 50, 99}) std::swap(bars[size_t(i)].low, bars[size_t(i)].high);  // high below low
  bars[0].open = 1.254567f;

  MemoryChannel channel(WireBytes().i32(100).literalBlock(BarImages(bars)).b);
  std::string looked;
  // The callback receives the symbol and returns its digits, which decide how prices are rounded.
  // Storing the argument proves it was asked for the requested symbol.
  auto result = RequestHistory(channel, "EURUSD", 60, 1599990000, [&](const std::string& s) {
    looked = s;
    return 5;
  });
  EXPECT_EQ(channel.sent(), WireBytes().u8(0x23).text("EURUSD", 8).i32(60).i32(1599990000).b);
  EXPECT_EQ(looked, "EURUSD");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->size(), 97u);
  EXPECT_EQ((*result)[0].time, 1600000000);
  EXPECT_EQ((*result)[0].open, 1.2546);  // five digits round to four
  // 1.2400f widened to double is not equal to 1.24. The exact comparison holds because prices are
  // rounded after widening.
  EXPECT_EQ((*result)[0].low, 1.24);
  EXPECT_EQ((*result)[0].volume, 10);
  EXPECT_EQ((*result)[5].time, 1600000000 + 60 * 6);  // the server's order, gaps closed
  EXPECT_EQ(journal.lines, std::vector<std::string>{"EURUSD:60 invalid bars in history (3 of 100)"});
  EXPECT_EQ(journal.levels, std::vector<int>{core::Error});
}

TEST(RequestHistory, AllValidBarsWriteNoLine) {
  test::JournalLines journal;
  MemoryChannel channel(WireBytes().i32(2).literalBlock(BarImages({GoodBar(0), GoodBar(1)})).b);
  // With 2 digits the price keeps two decimals, while 5 digits gave four in the test above, so the
  // decimals are not simply one fewer than the digits.
  auto result = RequestHistory(channel, "GBPUSD", 1440, 0, [](const std::string&) { return 2; });
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[1].close, 1.25);  // 1.2550f is 1.25499999523...: rounds down, not up
  EXPECT_TRUE(journal.lines.empty());
}

TEST(RequestHistory, BadCountOrBlockClosesTheChannel) {
  // With no count at all the channel is not closed by this request, while a count out of range or
  // a block that does not match it does close it.
  struct Case {
    const char* name;
    Bytes reply;
    bool closed;
  };
  // The corrupt block promises 24 bytes from 2 packed ones, but a flag byte and one literal decode
  // to a single byte.
  const Case cases[] = {
      {"no count", {}, false},
      {"count 0", WireBytes().i32(0).b, true},
      {"count negative", WireBytes().i32(-1).b, true},
      {"count 65537", WireBytes().i32(65537).b, true},
      {"block one bar short", WireBytes().i32(2).literalBlock(BarImages({GoodBar(0)})).b, true},
      {"block corrupt", WireBytes().i32(1).i32(24).i32(2).u8(0xFF).u8(1).b, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryChannel channel(c.reply);
    // No case delivers a complete block, so there are no prices to round and the lookup can be
    // null.
    EXPECT_FALSE(RequestHistory(channel, "EURUSD", 60, 0, nullptr));
    EXPECT_EQ(channel.closed(), c.closed);
  }
}

TEST(WireBarChecks, EachConditionDropsTheBar) {
  struct Case {
    const char* name;
    WireBar bar;
    bool valid;
  };
  // Comparisons with NaN are false, so a check that only rejects a close below low or above high
  // would let it through; the conditions have to fail for NaN as well.
  const float nan = std::nanf("");
  // Limits are inclusive: open and close may equal low and high, and 100000000 is accepted. The
  // "open 0" case sets low to 0 as well, so that it is not dropped merely for an open below low.
  const Case cases[] = {
      {"good", {1, 1.25f, 1.20f, 1.30f, 1.28f, 1}, true},
      {"open and close on the extremes", {1, 1.20f, 1.20f, 1.30f, 1.30f, 1}, true},
      {"prices at 100000000", {1, 1e8f, 1e8f, 1e8f, 1e8f, 1}, true},
      {"negative time is a time", {-5, 1.25f, 1.20f, 1.30f, 1.28f, 1}, true},
      {"time 0", {0, 1.25f, 1.20f, 1.30f, 1.28f, 1}, false},
      {"volume 0", {1, 1.25f, 1.20f, 1.30f, 1.28f, 0}, false},
      {"volume negative", {1, 1.25f, 1.20f, 1.30f, 1.28f, -3}, false},
      {"open 0", {1, 0.0f, 0.0f, 1.30f, 1.28f, 1}, false},
      {"low negative", {1, 1.25f, -1.0f, 1.30f, 1.28f, 1}, false},
      {"high above 100000000", {1, 1.25f, 1.20f, 1.1e8f, 1.28f, 1}, false},
      {"open below low", {1, 1.19f, 1.20f, 1.30f, 1.28f, 1}, false},
      {"open above high", {1, 1.31f, 1.20f, 1.30f, 1.28f, 1}, false},
      {"close below low", {1, 1.25f, 1.20f, 1.30f, 1.19f, 1}, false},
      {"close above high", {1, 1.25f, 1.20f, 1.30f, 1.31f, 1}, false},
      {"low above high", {1, 1.25f, 1.30f, 1.20f, 1.25f, 1}, false},
      {"a NaN price", {1, 1.25f, 1.20f, 1.30f, nan, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsValidWireBar(c.bar), c.valid);
  }
}

TEST(ChangePassword, SendsNewPasswordInSixteenBytes) {
  // The server's 0 means accepted, while ChangePassword returns 1 for success and 0 for failure,
  // so the two values run opposite ways.
  MemoryChannel channel({0});
  EXPECT_EQ(ChangePassword(channel, "newpass"), 1);
  EXPECT_EQ(channel.sent(), WireBytes().u8(0x21).text("newpass", 16).b);

  MemoryChannel longer({0});
  // 20 characters are cut to 15, which leaves the sixteenth byte for the NUL.
  ChangePassword(longer, "abcdefghijklmnopqrst");
  EXPECT_EQ(longer.sent(), WireBytes().u8(0x21).text("abcdefghijklmno", 16).b);

  // A refusal and a missing reply both return 0; the missing reply also closes the channel.
  MemoryChannel refused({6});
  EXPECT_EQ(ChangePassword(refused, "x"), 0);
  MemoryChannel silent;
  EXPECT_EQ(ChangePassword(silent, "x"), 0);
  EXPECT_TRUE(silent.closed());
  // An accepting reply is already queued, so returning 0 shows that a failed send is not overruled
  // by it.
  MemoryChannel unsent({0});
  unsent.FailSendsAfter(5);
  EXPECT_EQ(ChangePassword(unsent, "x"), 0);
}

}  // namespace
}  // namespace fw::link
