// A benchmark client that reads a server's price feed as a terminal's live session does.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Records.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/PushReaders.h"
#include "link/Requests.h"

namespace fw::bench {

// Makes a logged-in connection the account's live session, subscribed to all 24 symbols.
inline void SubscribeToEverySymbol(link::ConnectionChannel& ch) {
  link::RequestSymbols(ch, {});
  core::AccountEntry e;
  core::AccountRecord r;
  link::RequestAccount(ch, e, r);
  std::vector<int16_t> all;
  for (int16_t i = 1; i <= 24; ++i) all.push_back(i);
  link::SendSubscription(ch, all);
}

// Reads a push other than ticks whose message byte has been read; false for a byte no push has
// or a push that could not be read, after which the connection is to end.
inline bool SkipOtherPush(link::ConnectionChannel& ch, uint8_t message) {
  if (message == link::msg::kPushQuotes) {
    link::ReadQuotePacket(ch);
    return true;
  }
  if (message == link::msg::kPushAccount) {
    core::AccountRecord acc;
    link::ReadAccountPush(ch, {[&] { return acc; }, [&](const core::AccountRecord& a) { acc = a; },
                               [](const std::vector<core::TradeRecord>&) {}});
    return true;
  }
  if (message == link::msg::kPushMail) {
    std::vector<uint8_t> mail;
    return link::ReadMail(ch, mail);
  }
  if (message == link::msg::kPushNews) {
    core::NewsRecord news;
    return link::ReadNews(ch, news);
  }
  return false;
}

}  // namespace fw::bench
