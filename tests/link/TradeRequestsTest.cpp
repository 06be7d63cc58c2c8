// The six trade requests: packets, answers, results and every journal line, plus the order
// checksum examples.
#include <gtest/gtest.h>

#include <functional>

#include "link/MemoryChannel.h"
#include "link/MessageBytes.h"
#include "link/ServerReplies.h"
#include "link/TradeRequests.h"
#include "link/WireBytes.h"

namespace fw::link {
namespace {

using test::WireBytes;
using Bytes = std::vector<uint8_t>;
// Enters the order checksum and also shows up as the '5001' that starts each expected journal
// line.
constexpr int32_t kAccount = 5001;

TEST(OrderChecksum, AccountPlusUnsignedBytesOneToFortyOne) {
  OrderRequest r;
  EXPECT_EQ(OrderChecksum(r, kAccount), kAccount);  // all zero: the account number itself
  r.bytes()[20] = 0xFF;
  EXPECT_EQ(OrderChecksum(r, kAccount), kAccount + 255);  // unsigned: +255, not -1
  r.bytes()[0] = 0x1B;                                    // the message byte and the checksum field are not summed
  r.bytes()[42] = 0x7F;
  r.bytes()[45] = 0x01;
  EXPECT_EQ(OrderChecksum(r, kAccount), kAccount + 255);
  // Bytes 1 and 41 are the two ends of the summed range, and both count: 255 + 1 + 2 = 258.
  r.bytes()[1] = 1;
  r.bytes()[41] = 2;
  EXPECT_EQ(OrderChecksum(r, kAccount), kAccount + 258);
  for (size_t i = 1; i <= 41; ++i) r.bytes()[i] = 0xFF;
  // A negative account is added as it is: -1 + 10455 = 10454.
  EXPECT_EQ(OrderChecksum(r, -1), -1 + 41 * 255);
  // The expected value is worked out unsigned because the signed sum would overflow, which is
  // undefined in C++. 2147483647 + 10455 wraps to -2147473194.
  EXPECT_EQ(OrderChecksum(r, INT32_MAX), int32_t(uint32_t(INT32_MAX) + 41u * 255u));  // wraps modulo 2^32
}

// Fills in the caller's fields but not the checksum, which OpenOrder has to add before it sends.
OrderRequest Order(const std::string& symbol, int type, int32_t volume, double price, double sl, double tp) {
  OrderRequest r;
  // Set the symbol bytewise so that an 8-character name fills the field without a NUL.
  std::memcpy(&r.bytes()[OrderRequest::kSymbol], symbol.data(), std::min<size_t>(symbol.size(), 8));
  r.SetType(type);
  r.SetVolume(volume);
  r.SetPrice(price);
  r.SetStopLoss(sl);
  r.SetTakeProfit(tp);
  return r;
}

// The 46 bytes as the table lays them out, the checksum summed here independently.
Bytes OrderPacket(const std::string& symbol7, int8_t type, int32_t volume, double price, double sl, double tp) {
  // Takes the symbol as it should appear on the wire, at most seven characters, and pads it to the
  // 8-byte field. A test that orders a longer name must pass the shortened form here.
  Bytes b = WireBytes().u8(0x1B).i32(0).text(symbol7, 8).i32(volume).u8(uint8_t(type)).f64(price).f64(sl).f64(tp).b;
  uint32_t sum = uint32_t(kAccount);
  for (size_t i = 1; i <= 41; ++i) sum += b[i];
  // Appends the sum as the last 4 bytes, which brings the 42 bytes above to 46. OrderChecksum
  // isn't called, so a mistake in it can't hide in the expected packet.
  return WireBytes().raw(b).i32(int32_t(sum)).b;
}

TEST(OpenOrder, CompletesTheRequestAndSendsFortySixBytes) {
  test::JournalLines journal;
  MemoryChannel channel({0});
  // The login has to be set before the call, since both the checksum and the journal lines take
  // the account from it.
  channel.SetLogin(kAccount, "pw");
  OrderRequest request = Order("EURUSDXY", 2, 250, 1.5, 1.49, 1.52);
  Requote requote;
  EXPECT_EQ(OpenOrder(channel, &request, &requote), Result::Ok);
  Bytes expected = OrderPacket("EURUSDX", 2, 250, 1.5, 1.49, 1.52);  // eight characters go out as seven
  EXPECT_EQ(channel.sent(), expected);
  // OpenOrder writes to the caller's request: afterwards it holds the shortened symbol and the
  // checksum, exactly as sent.
  EXPECT_EQ(Bytes(request.bytes().begin(), request.bytes().end()), expected);  // completed, not scrambled
  // Volumes are in hundredths, so 250 is written as 2.50, and prices are written with four
  // decimals. The journal shows the shortened symbol, so the cut happens before the first line is
  // written.
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"'5001': order buy limit 2.50 EURUSDX at 1.5000 sl: 1.4900 tp: 1.5200",
                                      "'5001': order successfull"}));
  EXPECT_EQ(journal.levels, (std::vector<int>{core::Info, core::Info}));
}

TEST(OpenOrder, MissingBuffersSendNothing) {
  test::JournalLines journal;
  // A success reply is waiting, so an Error can't come from a missing answer: it must come from
  // the null check, ahead of both the send and the journal.
  MemoryChannel channel({0});
  OrderRequest request;
  Requote requote;
  EXPECT_EQ(OpenOrder(channel, nullptr, &requote), Result::Error);
  EXPECT_EQ(OpenOrder(channel, &request, nullptr), Result::Error);
  EXPECT_EQ(CloseOrder(channel, 1, 1.0, 100, nullptr), Result::Error);
  EXPECT_TRUE(channel.sent().empty());
  EXPECT_TRUE(journal.lines.empty());
}

struct Case {
  const char* name;
  // The request under test, bound to its arguments. Requests that have no use for a requote ignore
  // the second parameter, and their rows then expect 9/9 to survive.
  std::function<Result(Channel&, Requote&)> call;
  Bytes reply;
  int result;
  Bytes sent;
  std::vector<std::string> lines;
  std::vector<int> levels;
  Requote requote{9, 9};  // untouched unless the request writes it
  // Reply bytes that must still be unread after the call, which catches a request that reads past
  // its own answer.
  size_t remaining = 0;
  bool sendFails = false;
};

TEST(TradeRequests, PacketsResultsAndJournalLines) {
  auto prices = [](Channel& c, Requote& q) { return RequestPrices(c, "EURUSD", 150, q); };
  auto order = [](double price, int type) {
    // Captures price and type by value, because the returned lambda is called long after order()
    // has returned.
    return [=](Channel& c, Requote& q) {
      // Builds a new request for each call, since OpenOrder changes the one it is given.
      OrderRequest r = Order("EURUSD", type, 100, price, 0.0, 1.3);
      return OpenOrder(c, &r, &q);
    };
  };
  auto del = [](Channel& c, Requote&) { return DeleteOrder(c, 777); };
  auto modify = [](Channel& c, Requote&) { return ModifyOrder(c, 777, 1.3, 1.29, 1.31); };
  auto close = [](Channel& c, Requote& q) { return CloseOrder(c, 777, 1.2345, 150, &q); };
  auto closeBy = [](Channel& c, Requote&) { return CloseBy(c, 777, 778); };

  Bytes pricesPacket = WireBytes().u8(0x1A).text("EURUSD", 8).i32(150).b;
  Bytes deletePacket = WireBytes().u8(0x1C).i32(777).b;
  Bytes modifyPacket = WireBytes().u8(0x1D).i32(777).f64(1.3).f64(1.29).f64(1.31).b;
  Bytes closePacket = WireBytes().u8(0x1E).i32(777).f64(1.2345).i32(150).b;
  Bytes closeByPacket = WireBytes().u8(0x1F).i32(777).i32(778).b;
  // The second price has five decimals on purpose: the journal rounds 1.23478 to 1.2348, while the
  // Requote must keep the full value.
  Bytes quote = WireBytes().f64(1.2345).f64(1.23478).b;
  const int I = core::Info, E = core::Error;

  // Failures differ in what they journal. A failed send, or prices that break off after the result
  // byte, gives result 2 and no further line; an order whose result byte never arrives also gives
  // 2 but does log "order failed [error]". Prices cut short leave 0/0, as that request clears its
  // destination, but an order requote cut short leaves 9/9. Result 24 is a requote for an order
  // and a close, which then read 16 more bytes; a delete treats it as an unknown error and leaves
  // those 16 unread.
  const Case cases[] = {
      {"prices answered",
       prices,
       WireBytes().u8(0).raw(quote).b,
       0,
       pricesPacket,
       {"'5001': request 1.50 EURUSD", "'5001': answer 1.50 EURUSD 1.2345 / 1.2348"},
       {I, I},
       {1.2345, 1.23478}},
      {"prices refused",
       prices,
       {13, 1, 2},
       13,
       pricesPacket,
       {"'5001': request 1.50 EURUSD", "'5001': request failed [off quotes]"},
       {I, E},
       {0, 0},
       2},
      {"prices cut short",
       prices,
       WireBytes().u8(0).f64(1.0).b,
       2,
       pricesPacket,
       {"'5001': request 1.50 EURUSD"},
       {I},
       {0, 0}},
      {"order at a price",
       order(1.25, 0),
       {0},
       0,
       OrderPacket("EURUSD", 0, 100, 1.25, 0.0, 1.3),
       {"'5001': order buy 1.00 EURUSD at 1.2500 sl: 0.0000 tp: 1.3000", "'5001': order successfull"},
       {I, I},
       {9, 9}},
      {"order at market",
       order(0.0, 1),
       {0},
       0,
       OrderPacket("EURUSD", 1, 100, 0.0, 0.0, 1.3),
       {"'5001': order sell market 1.00 EURUSD sl: 0.0000 tp: 1.3000", "'5001': order successfull"},
       {I, I},
       {9, 9}},
      {"order requoted",
       order(0.0, 0),
       WireBytes().u8(24).raw(quote).b,
       24,
       OrderPacket("EURUSD", 0, 100, 0.0, 0.0, 1.3),
       {"'5001': order buy market 1.00 EURUSD sl: 0.0000 tp: 1.3000", "'5001': requote 1.2345 / 1.2348"},
       {I, I},
       {1.2345, 1.23478}},
      {"order requote cut short",
       order(0.0, 0),
       WireBytes().u8(24).f64(1.0).b,
       2,
       OrderPacket("EURUSD", 0, 100, 0.0, 0.0, 1.3),
       {"'5001': order buy market 1.00 EURUSD sl: 0.0000 tp: 1.3000"},
       {I}},
      {"order refused",
       order(1.25, 4),
       {11},
       11,
       OrderPacket("EURUSD", 4, 100, 1.25, 0.0, 1.3),
       {"'5001': order buy stop 1.00 EURUSD at 1.2500 sl: 0.0000 tp: 1.3000",
        "'5001': order failed [not enough money]"},
       {I, E},
       {9, 9}},
      {"order without answer",
       order(1.25, 0),
       {},
       2,
       OrderPacket("EURUSD", 0, 100, 1.25, 0.0, 1.3),
       {"'5001': order buy 1.00 EURUSD at 1.2500 sl: 0.0000 tp: 1.3000", "'5001': order failed [error]"},
       {I, E},
       {9, 9}},
      {"order not sent",
       order(1.25, 0),
       {0},
       2,
       {},
       {"'5001': order buy 1.00 EURUSD at 1.2500 sl: 0.0000 tp: 1.3000"},
       {I},
       {9, 9},
       1,
       true},
      {"delete",
       del,
       {0},
       0,
       deletePacket,
       {"'5001': delete order #777", "'5001': order #777 is deleted"},
       {I, I},
       {9, 9}},
      {"delete answered 24 reads no requote",
       del,
       WireBytes().u8(24).raw(quote).b,
       24,
       deletePacket,
       {"'5001': delete order #777", "'5001': delete failed [unknown error]"},
       {I, E},
       {9, 9},
       16},
      {"modify",
       modify,
       {0},
       0,
       modifyPacket,
       {"'5001': modify order #777 -> price 1.3000 sl: 1.2900 tp: 1.3100", "'5001': order #777 was modified"},
       {I, I},
       {9, 9}},
      {"modify refused",
       modify,
       {3},
       3,
       modifyPacket,
       {"'5001': modify order #777 -> price 1.3000 sl: 1.2900 tp: 1.3100",
        "'5001': modify failed [invalid parameters]"},
       {I, E},
       {9, 9}},
      {"close",
       close,
       {0},
       0,
       closePacket,
       {"'5001': close order #777 at price 1.2345", "'5001': order #777 closed"},
       {I, I},
       {9, 9}},
      {"close requoted reads sixteen more bytes",
       close,
       WireBytes().u8(24).raw(quote).u8(9).b,
       24,
       closePacket,
       {"'5001': close order #777 at price 1.2345", "'5001': requote 1.2345 / 1.2348"},
       {I, I},
       {1.2345, 1.23478},
       1},
      {"close refused",
       close,
       {9},
       9,
       closePacket,
       {"'5001': close order #777 at price 1.2345", "'5001': close failed [market is closed]"},
       {I, E},
       {9, 9}},
      {"close by",
       closeBy,
       {0},
       0,
       closeByPacket,
       {"'5001': close order #777 by #778", "'5001': order #777 closed by #778"},
       {I, I},
       {9, 9}},
      {"close by refused",
       closeBy,
       {19},
       19,
       closeByPacket,
       {"'5001': close order #777 by #778", "'5001': close failed [invalid S/L or T/P]"},
       {I, E},
       {9, 9}},
      {"close by not sent", closeBy, {0}, 2, {}, {"'5001': close order #777 by #778"}, {I}, {9, 9}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::JournalLines journal;
    MemoryChannel channel(c.reply);
    channel.SetLogin(kAccount, "pw");
    // The very first send fails, so the reply byte stays unread and those rows expect 1 byte
    // remaining.
    if (c.sendFails) channel.FailSendsAfter(0);
    // Starts from 9/9 and not 0/0, so that a requote left alone can be told from one that was
    // cleared.
    Requote requote{9, 9};
    EXPECT_EQ(Code(c.call(channel, requote)), c.result);
    EXPECT_EQ(channel.sent(), c.sent);
    EXPECT_EQ(journal.lines, c.lines);
    EXPECT_EQ(journal.levels, c.levels);
    EXPECT_EQ(requote, c.requote);
    EXPECT_EQ(channel.remaining(), c.remaining);
  }
}

TEST(RequestPrices, ClearsTheDestinationFirst) {
  // The reply is a bare refusal with no prices, so the old 1.0/2.0 can only disappear if the call
  // clears them itself.
  MemoryChannel channel({6});
  Requote prices{1.0, 2.0};
  EXPECT_EQ(RequestPrices(channel, "EURUSD", 100, prices), Result::InvalidAccount);
  EXPECT_EQ(prices, Requote{});
}

// The answer to 51 as the layout gives it: every count is bounded before it sizes anything, an
// entry out of range refuses the whole list, and only the stream's orderly end reads as a server
// that does not know the request.
TEST(ListTrailingStops, ReadsTheLayoutAndRefusesWhatIsOutOfBounds) {
  const int kError = Code(Result::Error);
  struct ListCase {
    const char* what;
    Bytes input;
    int result;
    std::vector<ListedTrail> listed;
    // Shows where reading stopped. The result byte and the count take 5 bytes and each entry 8, so
    // two trails end at 5 + 16 = 21. A bad count stops at 5, before any entry is read; a bad first
    // entry stops at 13; a second entry without its distance stops at 5 + 8 + 4 = 17.
    size_t consumed;
  } cases[] = {
      {"two trails", WireBytes{}.u8(0).i32(2).i32(71).i32(20).i32(72).i32(100000).b, 0, {{71, 20}, {72, 100000}}, 21},
      {"none", WireBytes{}.u8(0).i32(0).b, 0, {}, 5},
      {"refused: nothing follows", {17, 0, 0, 0, 0}, 17, {}, 1},
      {"the stream ends instead", {}, kTrailingUnknown, {}, 0},
      {"a count beyond the bound", WireBytes{}.u8(0).i32(kMaxListedTrails + 1).zeros(64).b, kError, {}, 5},
      {"a count of two billion", WireBytes{}.u8(0).i32(INT32_MAX).zeros(64).b, kError, {}, 5},
      {"a negative count", WireBytes{}.u8(0).i32(-1).zeros(64).b, kError, {}, 5},
      {"a distance of 0", WireBytes{}.u8(0).i32(1).i32(71).i32(0).b, kError, {}, 13},
      {"a distance beyond the bound", WireBytes{}.u8(0).i32(1).i32(71).i32(100001).b, kError, {}, 13},
      {"ticket 0", WireBytes{}.u8(0).i32(1).i32(0).i32(20).b, kError, {}, 13},
      {"an entry short", WireBytes{}.u8(0).i32(2).i32(71).i32(20).i32(72).b, kError, {}, 17},
      {"ends after its result byte", {0}, kError, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryChannel channel(c.input);
    channel.SetLogin(kAccount, "pw");
    // The leftover entry must be gone in all rows, failures included. In the "an entry short" row
    // the first trail is valid, yet the list still comes back empty, so callers never see part of
    // one.
    std::vector<ListedTrail> listed{{9, 9}};
    EXPECT_EQ(ListTrailingStops(channel, listed), c.result);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(channel.consumed(), c.consumed);
    // The request is its message byte alone.
    EXPECT_EQ(channel.sent(), Bytes{msg::kListTrailingStops});
  }
}

TEST(ListTrailingStops, TheServersReplyIsReadBackAndHeldToTheBound) {
  EXPECT_EQ(BuildTrailingStopsReply(0, std::vector<ListedTrail>{{5, 20}})->Bytes(),
            WireBytes{}.u8(0).i32(1).i32(5).i32(20).b);
  // With a result other than 0 the list is dropped, and not even a count is sent. This matches the
  // reader, which stops after a refusal's first byte.
  EXPECT_EQ(BuildTrailingStopsReply(17, std::vector<ListedTrail>{{5, 20}})->Bytes(), Bytes{17});
  std::vector<ListedTrail> all;
  // Fills the list exactly to the bound with entries the reader accepts: tickets start at 1, and
  // the distances run from 1 to at most 500, within the permitted 1 to 100000.
  for (int32_t i = 1; i <= kMaxListedTrails; ++i) all.push_back({i, i % 500 + 1});
  auto reply = BuildTrailingStopsReply(0, all);
  ASSERT_TRUE(reply);
  MemoryChannel channel(reply->Bytes());
  std::vector<ListedTrail> read;
  EXPECT_EQ(ListTrailingStops(channel, read), 0);
  EXPECT_EQ(read, all);
  // One entry past the bound and the builder refuses the whole list; it doesn't shorten it. The
  // reader would reject such a count anyway.
  all.push_back({kMaxListedTrails + 1, 20});
  EXPECT_FALSE(BuildTrailingStopsReply(0, all));
}

TEST(SetTrailingStop, OnlyAnOrderlyEndReadsAsAServerThatDoesNotKnowIt) {
  // With no reply bytes the channel reports an orderly end, which is what a server that hangs up
  // on an unknown message looks like.
  MemoryChannel ended;
  EXPECT_EQ(SetTrailingStop(ended, 5, 20), kTrailingUnknown);
  MemoryChannel broken;
  broken.FailSendsAfter(0);  // a channel that cannot tell why says Reset
  EXPECT_EQ(SetTrailingStop(broken, 5, 20), kTrailingBroken);
  // A result byte that does arrive is returned as it is, so callers must tell the server's own
  // codes from kTrailingUnknown and kTrailingBroken.
  MemoryChannel answered({3});
  EXPECT_EQ(SetTrailingStop(answered, 5, 20), 3);
}

}  // namespace
}  // namespace fw::link
