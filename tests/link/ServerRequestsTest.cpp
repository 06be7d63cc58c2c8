// The server's request parser from byte fixtures (with truncated and out-of-range rows), the
// client's request bytes pinned to the same fixtures, and the server's reply builders pinned to the
// same bytes the client tests read.
#include <gtest/gtest.h>

#include "link/MailBlock.h"
#include "link/MemoryChannel.h"
#include "link/RequestBytes.h"
#include "link/ServerReplies.h"
#include "link/ServerRequests.h"
#include "link/WireBytes.h"

namespace fw::link {
namespace {

using test::WireBytes;
using Bytes = std::vector<uint8_t>;

// The packet must hold at least 46 bytes, because the copy length is fixed and never checked
// against the vector. Both callers meet this: 42 bytes of fields plus the 4-byte checksum.
OrderRequest OrderOf(const Bytes& packet) {
  OrderRequest r;
  std::memcpy(r.bytes().data(), packet.data(), 46);
  return r;
}

// The order checksum starts from the account number, so the fixtures' sums and the channels'
// SetLogin must use this same value, or the good order would parse as one with a wrong checksum.
constexpr int32_t kAccount = 5001;

struct RequestCase {
  const char* name;
  Bytes bytes;
  // Message byte 0x02 opens both the symbols request and the subscription, so the bytes alone
  // don't say which one was meant; this flag tells the parser.
  bool symbolsExpected;
  ClientRequest expected;
  bool clientSends = true;  // false: a form the server accepts that the client never produces
};

// Each request's bytes as the protocol tables lay them out, and the value they stand for.
std::vector<RequestCase> RequestCases() {
  // Lays out bytes 0 to 41 of the order: 1 message byte, 4 zero bytes, 8 for the symbol, 4 for the
  // volume, 1 for the type and three 8-byte prices. The checksum goes into bytes 42 to 45.
  Bytes order = WireBytes().u8(0x1B).i32(0).text("EURUSD", 8).i32(100).u8(2).f64(1.25).f64(1.2).f64(1.3).b;
  // Sums in unsigned arithmetic, so a large total wraps instead of overflowing a signed int. Byte
  // 0, the message byte, is left out of the sum.
  uint32_t sum = kAccount;
  for (size_t i = 1; i <= 41; ++i) sum += order[i];
  Bytes goodOrder = WireBytes{order}.i32(int32_t(sum)).b;
  // One more than the right sum. The parser doesn't fail on it: it still returns the order, with
  // its flag set to false, and leaves the verdict to the caller.
  Bytes badOrder = WireBytes{order}.i32(int32_t(sum + 1)).b;
  std::array<uint8_t, 16> digest;
  for (size_t i = 0; i < 16; ++i) digest[i] = uint8_t(i * 3);

  // In the subscription row the first int16 after the message byte is the count 3, and the indexes
  // 4, 0 and -1 follow. The -1 shows that the parser bounds the count but passes index values on
  // unchecked.
  return {
      {"symbols", WireBytes().u8(0x02).raw(digest.data(), 16).b, true, SymbolsRequest{digest}},
      {"subscription", WireBytes().u8(0x02).i16(3).i16(4).i16(0).i16(-1).b, false, SubscriptionRequest{{4, 0, -1}}},
      {"empty subscription", WireBytes().u8(0x02).i16(0).b, false, SubscriptionRequest{}},
      {"account", {0x07}, false, AccountRequest{}},
      {"ping", {0x17}, false, PingRequest{}},
      {"news body", WireBytes().u8(0x16).i32(42).b, false, NewsBodyRequest{42}},
      {"closed trades", WireBytes().u8(0x20).i32(4).i32(0).b, false, ClosedTradesRequest{4, 0}},
      {"history", WireBytes().u8(0x23).text("EURUSD", 8).i32(60).i32(1600000000).b, false,
       HistoryRequest{"EURUSD", 60, 1600000000}},
      {"history, 8-character symbol without NUL", WireBytes().u8(0x23).text("ABCDEFGH", 8).i32(1).i32(2).b, false,
       HistoryRequest{"ABCDEFGH", 1, 2}, false},
      {"prices", WireBytes().u8(0x1A).text("GBPUSD", 8).i32(150).b, false, PricesRequest{"GBPUSD", 150}},
      {"order", goodOrder, false, OpenOrderRequest{OrderOf(goodOrder), true}},
      {"order with a wrong checksum", badOrder, false, OpenOrderRequest{OrderOf(badOrder), false}},
      {"delete", WireBytes().u8(0x1C).i32(777).b, false, DeleteOrderRequest{777}},
      {"modify", WireBytes().u8(0x1D).i32(777).f64(1.3).f64(1.29).f64(1.31).b, false,
       ModifyOrderRequest{777, 1.3, 1.29, 1.31}},
      {"close", WireBytes().u8(0x1E).i32(777).f64(1.2345).i32(150).b, false, CloseOrderRequest{777, 1.2345, 150}},
      {"close by", WireBytes().u8(0x1F).i32(777).i32(778).b, false, CloseByRequest{777, 778}},
      {"change password", WireBytes().u8(0x21).text("newpass", 16).b, false, ChangePasswordRequest{"newpass"}},
  };
}

TEST(ReadClientRequest, EachRequestFromItsBytes) {
  for (const RequestCase& c : RequestCases()) {
    SCOPED_TRACE(c.name);
    MemoryChannel channel(c.bytes);
    // Needed for the order rows, whose checksum the parser compares with one that starts from the
    // logged-in account.
    channel.SetLogin(kAccount, "");
    uint8_t message = 0;
    auto request = ReadClientRequest(channel, c.symbolsExpected, &message);
    ASSERT_TRUE(request);
    EXPECT_EQ(message, c.bytes[0]);
    EXPECT_TRUE(*request == c.expected);
    // Nothing may be left over: a parser that read too little would take the rest of this request
    // for the next message byte.
    EXPECT_EQ(channel.remaining(), 0u);
    // Every request cut one byte short fails.
    if (c.bytes.size() > 1) {
      // One-byte requests are skipped here, since cutting them leaves an empty stream, which the
      // "nothing" row of the refusal test covers.
      Bytes cut(c.bytes.begin(), c.bytes.end() - 1);
      MemoryChannel shortChannel(cut);
      EXPECT_FALSE(ReadClientRequest(shortChannel, c.symbolsExpected));
    }
  }
}

// The client sends each request as the very bytes the parser above reads back into that request.
TEST(RequestBytes, TheClientSendsWhatTheServerParses) {
  for (const RequestCase& c : RequestCases()) {
    // The history row with a full 8-character symbol can't make the round trip, because the client
    // would send seven characters and a NUL.
    if (!c.clientSends) continue;
    SCOPED_TRACE(c.name);
    // The row with the wrong checksum passes here too, so RequestBytes must send the order's 46
    // bytes as they stand and not work out the checksum again.
    EXPECT_EQ(RequestBytes(c.expected).Bytes(), c.bytes);
    MemoryChannel channel;
    ASSERT_TRUE(Send(channel, c.expected));
    EXPECT_EQ(channel.sent(), c.bytes);
    // Feeds the sent bytes to the parser through a second channel, which needs the same login for
    // the order checksum to match.
    MemoryChannel back(channel.sent());
    back.SetLogin(kAccount, "");
    auto parsed = ReadClientRequest(back, c.symbolsExpected);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(*parsed == c.expected);
  }
  // A symbol name is cut to the seven characters its field keeps.
  EXPECT_EQ(RequestBytes(HistoryRequest{"ABCDEFGH", 1, 2}).Bytes(),
            WireBytes().u8(0x23).text("ABCDEFG", 8).i32(1).i32(2).b);
  // A subscription whose count does not fit its int16 is not sent at all.
  MemoryChannel channel;
  // 32768 is one more than an int16 can hold and would go out as a negative count. The refusal has
  // to come before the first byte is sent, or the stream would be left with half a request.
  EXPECT_FALSE(Send(channel, SubscriptionRequest{std::vector<int16_t>(32768)}));
  EXPECT_TRUE(channel.sent().empty());
  MemoryChannel failing;
  failing.FailSendsAfter(0);
  EXPECT_FALSE(Send(failing, PingRequest{}));
}

TEST(ReadClientRequest, RefusesUnknownBytesAndBadCounts) {
  struct Case {
    const char* name;
    Bytes bytes;
    // How far the parser reads before it refuses: 1 for a bad message byte, 3 when the int16 count
    // after it is bad, 0 on an empty stream.
    size_t consumed;
  };
  // The 4097 row supplies all 8194 bytes its count asks for, so it's the bound that refuses it and
  // not a short stream. Stopping at 3 bytes shows that no index was read.
  const Case cases[] = {
      {"login byte after login", {0x00, 1, 2}, 1},
      {"registration byte after login", {0x01}, 1},
      {"unknown", {0x0E}, 1},
      {"C8", {0xC8}, 1},
      {"subscription count negative", WireBytes().u8(0x02).i16(-1).b, 3},
      {"subscription count 4097", WireBytes().u8(0x02).i16(4097).zeros(8194).b, 3},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryChannel channel(c.bytes);
    // With false, 0x02 is read as a subscription, which the two count rows depend on.
    EXPECT_FALSE(ReadClientRequest(channel, false));
    EXPECT_EQ(channel.consumed(), c.consumed);
  }
  // The largest count accepted, 4096 indexes of 2 bytes each, so the limit is pinned from both
  // sides.
  Bytes most = WireBytes().u8(0x02).i16(4096).zeros(8192).b;
  MemoryChannel channel(most);
  auto request = ReadClientRequest(channel, false);
  ASSERT_TRUE(request);
  EXPECT_EQ(std::get<SubscriptionRequest>(*request).symbolIndexes.size(), 4096u);
}

TEST(ServerReplies, FixedBytes) {
  core::AccountRecord account;
  using A = core::AccountRecord;
  account.SetI32(A::kDemo, 1);
  account.SetI32(A::kWord197, 0x11223344);
  account.SetF64(A::kBalance, 10000.5);
  account.SetI32(A::kFreeMarginMode, 1);
  account.SetI32(A::kMarginCallLevel, 50);
  account.SetMarginCallMode(3);
  account.SetI32(A::kWord193, 0x55667788);
  account.SetText(A::kName, 64, "Ada");
  account.SetText(A::kSecond, 64, "Group A");
  EXPECT_EQ(BuildAccountReply(0, account).Bytes(), WireBytes()
                                                       .u8(0)
                                                       .u8('d')
                                                       .i32(0x11223344)
                                                       .f64(10000.5)
                                                       .i32(1)
                                                       .i32(50)
                                                       .u8(3)
                                                       .i32(0x55667788)
                                                       .text("Ada", 64)
                                                       .text("Group A", 64)
                                                       .b);
  // The letter after the result byte follows this field: 1 gave 'd' above, 0 gives 'r'.
  account.SetI32(A::kDemo, 0);
  EXPECT_EQ(BuildAccountReply(0, account).Bytes()[1], 'r');
  // A result other than 0 is sent alone, even though the record is filled in.
  EXPECT_EQ(BuildAccountReply(6, account).Bytes(), Bytes{6});

  Requote q{1.5, 1.6};
  EXPECT_EQ(BuildPricesReply(0, q).Bytes(), WireBytes().u8(0).f64(1.5).f64(1.6).b);
  EXPECT_EQ(BuildPricesReply(13, q).Bytes(), Bytes{13});
  // The order reply carries prices with result 24 and none with 0, the reverse of the prices
  // reply, which carries them with 0.
  EXPECT_EQ(BuildOrderReply(24, q).Bytes(), WireBytes().u8(24).f64(1.5).f64(1.6).b);
  EXPECT_EQ(BuildOrderReply(0, q).Bytes(), Bytes{0});
  EXPECT_EQ(BuildResultReply(3).Bytes(), Bytes{3});

  const core::TickRecord tick{4, 5000, 1.1f, 1.2f};
  // The tick count is a single byte, while the quote push below uses an int16.
  EXPECT_EQ(BuildTickPush({&tick, 1})->Bytes(), WireBytes().u8(0x12).u8(1).i16(4).i32(5000).f32(1.1f).f32(1.2f).b);
  const core::QuoteRecord quote{3, 1000, 1.25f, 1.2503f, 1.26f, 1.24f};
  EXPECT_EQ(BuildQuotePush({&quote, 1})->Bytes(),
            WireBytes().u8(0x02).i16(1).i16(3).i32(1000).f32(1.25f).f32(1.2503f).f32(1.26f).f32(1.24f).b);
  // The time fills a fixed 20-byte field, padded with zeros, but the subject is sent with an int16
  // length and no padding or NUL.
  EXPECT_EQ(BuildNewsPush(4711, "2026.12.13 19:30", "Rates")->Bytes(),
            WireBytes().u8(0x16).i32(4711).text("2026.12.13 19:30", 20).i16(5).text("Rates", 5).b);
  // Empty lists are valid here and in the next two replies and go out as a zero count, whereas
  // tick and quote pushes refuse them.
  EXPECT_EQ(BuildAccountPush(1, 2, 3, {})->Bytes(), WireBytes().u8(0x13).f64(1).f64(2).f64(3).i16(0).b);
  EXPECT_EQ(BuildClosedTradesReply({})->Bytes(), WireBytes().i32(0).b);
  EXPECT_EQ(BuildHistoryReply({})->Bytes(), WireBytes().i32(0).b);
}

TEST(ServerReplies, RefuseWhatTheClientWouldRefuse) {
  // 256 is the first count that doesn't fit the push's one-byte count field; 255 is the last that
  // does.
  std::vector<core::TickRecord> ticks(256);
  EXPECT_FALSE(BuildTickPush(ticks));
  EXPECT_TRUE(BuildTickPush(std::span(ticks).first(255)));
  EXPECT_FALSE(BuildTickPush({}));
  std::vector<core::QuoteRecord> quotes(4097);
  EXPECT_FALSE(BuildQuotePush(quotes));
  EXPECT_TRUE(BuildQuotePush(std::span(quotes).first(4096)));
  EXPECT_FALSE(BuildQuotePush({}));
  std::vector<core::TradeRecord> trades(4097);
  EXPECT_FALSE(BuildAccountPush(0, 0, 0, trades));
  EXPECT_TRUE(BuildAccountPush(0, 0, 0, std::span(trades).first(4096)));
  std::vector<core::TradeRecord> closed(32759);
  EXPECT_FALSE(BuildClosedTradesReply(closed));
  std::vector<core::Bar> bars(65537);
  EXPECT_FALSE(BuildHistoryReply(bars));
  std::vector<core::SymbolRecord> symbols(781);  // 781 x 672 > 524288
  EXPECT_FALSE(BuildSymbolsReply(0, symbols));
  // 780 x 672 = 524160, which still fits under the limit of 524288.
  EXPECT_TRUE(BuildSymbolsReply(0, std::span(symbols).first(780)));
  EXPECT_FALSE(BuildMailPush(Bytes(65536)));
  EXPECT_FALSE(BuildNewsBodyReply(0, std::string(65536, 'x')));
  EXPECT_FALSE(BuildNewsPush(1, "", ""));
  EXPECT_FALSE(BuildNewsPush(1, "", std::string(256, 's')));
  EXPECT_TRUE(BuildNewsPush(1, "", std::string(255, 's')));
}

}  // namespace
}  // namespace fw::link

namespace fw::link {
namespace {

// The mail push block from the layout table: time, sender (64), mail id, subject (128), the read
// word, then the body; texts cut to keep their NUL, the body cut so the block stays 65535 bytes.
TEST(MailBlock, HeaderFieldsAndCuts) {
  auto block = BuildMailBlock(1700000000, "Fernwright Demo", 42, "Welcome", "Hello");
  Bytes expected = test::WireBytes().i32(1700000000).text("Fernwright Demo", 64).i32(42).text("Welcome", 128).i32(0).b;
  // The body follows the header directly, with neither a length nor a closing NUL, so its size is
  // known only from the size of the block.
  expected.insert(expected.end(), {'H', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(block, expected);

  auto cut = BuildMailBlock(1, std::string(100, 's'), 2, std::string(200, 'j'), std::string(70000, 'b'));
  // The header takes 4 + 64 + 4 + 128 + 4 = 204 bytes, so 65331 of the 70000 body characters are
  // kept.
  ASSERT_EQ(cut.size(), 65535u);
  // Of the 100 characters, 63 stay at offsets 0 to 62 and the NUL takes offset 63. The subject
  // keeps 127 of its 200 in the same way.
  EXPECT_EQ(cut[mail_layout::kSender + 62], 's');
  EXPECT_EQ(cut[mail_layout::kSender + 63], 0);
  EXPECT_EQ(cut[mail_layout::kSubject + 126], 'j');
  EXPECT_EQ(cut[mail_layout::kSubject + 127], 0);
  EXPECT_EQ(cut[mail_layout::kHeaderSize], 'b');
}

}  // namespace
}  // namespace fw::link
