// The event loop frames requests with the same parser the shared reader uses: every request the
// terminal sends is Incomplete at each of its prefixes and a Request of exactly its length once
// whole; an unknown message byte or a bad subscription count is Invalid at once.
#include <gtest/gtest.h>

#include <functional>

#include "link/MemoryChannel.h"
#include "link/Requests.h"
#include "link/ServerRequests.h"
#include "link/TradeRequests.h"

namespace fw::server {
namespace {

using link::RequestParse;
using Status = RequestParse::Status;
// Used both for the login of the sending channel and as the account given to the parser. The two
// must agree, because the checksum of an open order depends on the account.
constexpr int32_t kAccount = 5001;

// Captures the bytes of one request. The login is set before send runs because a request may
// depend on it, and the request's own result is ignored, since without an answer it cannot
// succeed.
std::vector<uint8_t> Sent(const std::function<void(link::Channel&)>& send) {
  link::MemoryChannel channel;  // no input: the request goes out, its answer cannot be read
  channel.SetLogin(kAccount, "pw");
  send(channel);
  return channel.sent();
}

TEST(FramingTest, EveryClientRequestIsIncompleteUntilWhole) {
  struct Case {
    const char* what;
    // Message byte 02 is the symbols request the first time and a subscription afterwards, so the
    // parser has to be told which one is due. It takes the opposite sense, hence the negation at
    // each call.
    bool symbolsDone;
    std::function<void(link::Channel&)> send;
  } cases[] = {
      {"symbols", false, [](link::Channel& c) { link::RequestSymbols(c, {}); }},
      {"subscription", true,
       [](link::Channel& c) {
         int16_t idx[3] = {1, 2, 24};
         link::SendSubscription(c, idx);
       }},
      {"empty subscription", true, [](link::Channel& c) { link::SendSubscription(c, {}); }},
      {"account", true,
       [](link::Channel& c) {
         core::AccountEntry e;
         core::AccountRecord r;
         link::RequestAccount(c, e, r);
       }},
      {"ping", true, [](link::Channel& c) { link::SendPing(c); }},
      {"news body", true, [](link::Channel& c) { link::RequestNewsBody(c, 77); }},
      {"closed trades", true, [](link::Channel& c) { link::RequestClosedTrades(c, 2); }},
      {"history", true, [](link::Channel& c) { link::RequestHistory(c, "EURUSD", 60, 1000, nullptr); }},
      {"password", true, [](link::Channel& c) { link::ChangePassword(c, "newpass"); }},
      {"prices", true,
       [](link::Channel& c) {
         link::Requote q;
         link::RequestPrices(c, "EURUSD", 100, q);
       }},
      {"open order", true,
       [](link::Channel& c) {
         link::OrderRequest o;
         o.SetSymbol("EURUSD");
         o.SetVolume(100);
         // Only gives the call a place for a requote. No answer arrives, so the test does not look
         // at it.
         link::Requote q;
         link::OpenOrder(c, &o, &q);
       }},
      {"delete", true, [](link::Channel& c) { link::DeleteOrder(c, 5); }},
      {"modify", true, [](link::Channel& c) { link::ModifyOrder(c, 5, 1.1, 1.0, 1.2); }},
      {"close", true,
       [](link::Channel& c) {
         link::Requote q;
         link::CloseOrder(c, 5, 1.1, 100, &q);
       }},
      {"close by", true, [](link::Channel& c) { link::CloseBy(c, 5, 6); }},
      {"trailing stop", true, [](link::Channel& c) { link::SetTrailingStop(c, 5, 20); }},
      {"trailing stops list", true,
       [](link::Channel& c) {
         std::vector<link::ListedTrail> trails;
         link::ListTrailingStops(c, trails);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = Sent(c.send);
    ASSERT_FALSE(bytes.empty());
    std::span<const uint8_t> all(bytes);
    // Starts at 0, so the empty buffer is tested too, and stops one byte short of the whole
    // request.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      auto part = link::ParseClientRequest(all.first(cut), !c.symbolsDone, kAccount);
      EXPECT_EQ(part.status, Status::Incomplete) << "cut at " << cut;
      // Nothing is consumed from a partial request, so the caller keeps its bytes and parses again
      // from the start once more have arrived.
      EXPECT_EQ(part.consumed, 0u) << "cut at " << cut;
      // Asking for more than is already there guarantees progress: a caller that waits for this
      // many bytes cannot spin on the same prefix.
      EXPECT_GT(part.needed, cut) << "cut at " << cut;
      // The estimate may grow as more of the request is seen but must not exceed the true length,
      // or the caller would wait for bytes the terminal does not send.
      EXPECT_LE(part.needed, bytes.size()) << "cut at " << cut;
    }
    // Whole, and with the next request's first bytes behind it: exactly its own length.
    auto whole = link::ParseClientRequest(all, !c.symbolsDone, kAccount);
    ASSERT_EQ(whole.status, Status::Request);
    EXPECT_EQ(whole.consumed, bytes.size());
    auto more = bytes;
    // Requests can arrive together in one read. The three extra bytes must neither be counted as
    // consumed nor change the decoded request.
    more.insert(more.end(), {0x17, 0x07, 0x02});
    auto followed = link::ParseClientRequest(more, !c.symbolsDone, kAccount);
    ASSERT_EQ(followed.status, Status::Request);
    EXPECT_EQ(followed.consumed, bytes.size());
    EXPECT_EQ(followed.request, whole.request);
    // The channel reader goes through the same parser and takes exactly those bytes.
    link::MemoryChannel server(bytes);
    // ReadClientRequest takes no account argument, so the number comes from the channel's login.
    // It has to be the same one for the open order to decode equally.
    server.SetLogin(kAccount, "pw");
    auto read = link::ReadClientRequest(server, !c.symbolsDone);
    EXPECT_EQ(read, whole.request);
    EXPECT_EQ(server.remaining(), 0u);
  }
}

TEST(FramingTest, OpenOrderChecksumIsJudgedForTheGivenAccount) {
  auto bytes = Sent([](link::Channel& c) {
    link::OrderRequest o;
    o.SetSymbol("EURUSD");
    o.SetVolume(100);
    link::Requote q;
    link::OpenOrder(c, &o, &q);
  });
  auto mine = link::ParseClientRequest(bytes, false, kAccount);
  // The same bytes judged for another account still parse as a whole Request. A wrong checksum is
  // reported inside the request and is not a framing error, so the stream stays in step.
  auto other = link::ParseClientRequest(bytes, false, kAccount + 1);
  ASSERT_EQ(mine.status, Status::Request);
  ASSERT_EQ(other.status, Status::Request);
  EXPECT_TRUE(std::get<link::OpenOrderRequest>(*mine.request).checksumValid);
  EXPECT_FALSE(std::get<link::OpenOrderRequest>(*other.request).checksumValid);
}

TEST(FramingTest, UnknownBytesAndBadCountsAreInvalid) {
  struct Case {
    const char* what;
    // The count is a signed little-endian 16-bit number after the message byte: FF FF is -1, 01 10
    // is 0x1001 = 4097, and 00 10 is 4096, the largest one accepted. With only 01 read it could
    // still become 1, so the parser waits.
    std::vector<uint8_t> bytes;
    bool symbolsDone;
    Status status;
  } cases[] = {
      {"login byte after login", {0x00}, true, Status::Invalid},
      {"registration byte after login", {0x01}, true, Status::Invalid},
      {"unknown 0E", {0x0E}, true, Status::Invalid},
      {"unknown C8", {0xC8}, true, Status::Invalid},
      {"unknown byte before the symbols request", {0xC8}, false, Status::Invalid},
      {"subscription count -1", {0x02, 0xFF, 0xFF}, true, Status::Invalid},
      {"subscription count 4097", {0x02, 0x01, 0x10}, true, Status::Invalid},
      {"subscription count 4097, half read", {0x02, 0x01}, true, Status::Incomplete},
      {"subscription count 4096 without its indexes", {0x02, 0x00, 0x10}, true, Status::Incomplete},
      {"nothing yet", {}, true, Status::Incomplete},
  };
  for (const auto& c : cases) {
    auto parsed = link::ParseClientRequest(c.bytes, !c.symbolsDone, kAccount);
    EXPECT_EQ(parsed.status, c.status) << c.what;
    // Holds for Invalid as well as Incomplete: a caller cannot skip bad input by dropping the
    // consumed bytes, and has to act on the status.
    EXPECT_EQ(parsed.consumed, 0u) << c.what;
    EXPECT_FALSE(parsed.request) << c.what;
  }
}

}  // namespace
}  // namespace fw::server
