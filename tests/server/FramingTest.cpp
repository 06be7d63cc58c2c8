// The event loop's framing must agree with the client's requests byte for byte: every request
// the terminal sends is complete at exactly its length and incomplete one byte earlier.
#include <gtest/gtest.h>

#include <functional>

#include "Protocol.h"
#include "link/MemoryChannel.h"
#include "link/Requests.h"
#include "link/ServerRequests.h"
#include "link/TradeRequests.h"

namespace fw::server {
namespace {

std::vector<uint8_t> Sent(const std::function<void(link::Channel&)>& send) {
  link::MemoryChannel channel;  // no input: the request goes out, its answer cannot be read
  channel.SetLogin(5001, "pw");
  send(channel);
  return channel.sent();
}

TEST(FramingTest, EveryClientRequestIsFramedAtItsLength) {
  struct Case {
    const char* what;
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
  };
  for (const auto& c : cases) {
    auto bytes = Sent(c.send);
    ASSERT_FALSE(bytes.empty()) << c.what;
    auto whole = RequestSize(bytes[0], c.symbolsDone, bytes.data() + 1, bytes.size() - 1);
    EXPECT_FALSE(whole.invalid) << c.what;
    EXPECT_TRUE(whole.complete) << c.what;
    EXPECT_EQ(1 + whole.size, bytes.size()) << c.what;
    if (bytes.size() > 1) {
      auto shorter = RequestSize(bytes[0], c.symbolsDone, bytes.data() + 1, bytes.size() - 2);
      EXPECT_FALSE(shorter.complete) << c.what;
    }
    // The shared reader takes exactly the framed bytes.
    link::MemoryChannel server(bytes);
    server.SetLogin(5001, "pw");
    EXPECT_TRUE(link::ReadClientRequest(server, !c.symbolsDone)) << c.what;
    EXPECT_EQ(server.remaining(), 0u) << c.what;
  }
}

TEST(FramingTest, UnknownBytesAndBadCountsAreInvalid) {
  uint8_t negative[2] = {0xFF, 0xFF};
  uint8_t tooMany[2] = {0x01, 0x10};  // 4097
  EXPECT_TRUE(RequestSize(0x0E, true, nullptr, 0).invalid);
  EXPECT_TRUE(RequestSize(0xC8, true, nullptr, 0).invalid);
  EXPECT_TRUE(RequestSize(0x02, true, negative, 2).invalid);
  EXPECT_TRUE(RequestSize(0x02, true, tooMany, 2).invalid);
  EXPECT_FALSE(RequestSize(0x02, true, tooMany, 1).complete);
}

}  // namespace
}  // namespace fw::server
