// Readers of the messages the server pushes into the live connection, called by the feed loop
// after it has read the message byte. Each returns what it decoded; the caller hands it on.
// Runs on the session thread, which owns the channel.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/Records.h"
#include "link/Channel.h"

namespace fw::link {

// Records whose prices are not finite and positive are dropped by both price readers.
// After 02: the records, or nothing (also when every record was dropped). A count of 0 reads nothing more; a count out
// of range or records that cannot be read close the channel.
std::optional<std::vector<core::QuoteRecord>> ReadQuotePacket(Channel& channel);

// After 12: the number of records put into `ticks` (0..255), or -1; records that cannot be read
// close the channel.
int ReadTickPacket(Channel& channel, std::vector<core::TickRecord>& ticks);

// The trade store as message 13 needs it, in the order it uses it: the current account is read,
// changed and stored before the trade count is read; the trades are then replaced (empty on a
// count of 0, a bad count or a failed block). A bad count closes the channel.
struct AccountPushTarget {
  std::function<core::AccountRecord()> getAccount;
  std::function<void(const core::AccountRecord&)> setAccount;
  std::function<void(std::vector<core::TradeRecord>)> setTrades;
};

// After 13: true when the feed may go on, false when it must end.
bool ReadAccountPush(Channel& channel, const AccountPushTarget& target);

// After 15: true with the mail block (its U bytes) in `mail`.
bool ReadMail(Channel& channel, std::vector<uint8_t>& mail);

// After 16: true with the headline in `news` (sequence = newsId until the store numbers it).
bool ReadNews(Channel& channel, core::NewsRecord& news);

}  // namespace fw::link
