/*
 * Carries out the client's exchanges on an open channel. Each function hands a request struct to
 * Send and, where an answer is due, reads it in a fixed order: a result byte for symbols, account,
 * news and password, or a record count for trades and history, then the data. Replies carry no tag
 * here to match them to a request, so one exchange has to be read to its end before the next
 * begins. Account and history failures close the channel; the other functions make no Close call
 * of their own.
 */
#include "link/Requests.h"

#include <cstdio>
#include <cstring>

#include "core/Journal.h"
#include "core/NormalizePrice.h"
#include "link/CompressedBlock.h"
#include "link/MessageBytes.h"
#include "link/RequestBytes.h"
#include "link/WireBar.h"

namespace fw::link {
namespace {

// Leaves `value` untouched on failure. The number is the peer's and may be negative, so callers
// check its range before sizing a buffer with it.
bool ReadI32(Channel& channel, int32_t& value) {
  uint8_t b[4];
  if (!channel.Receive(b, 4)) return false;
  value = core::GetI32(b);
  return true;
}

// Reads a block that must hold exactly `count` records of `recordSize` bytes.
std::optional<std::vector<uint8_t>> ReadRecordBlock(Channel& channel, int32_t count, size_t recordSize) {
  // Needs a positive, bounded `count`, since a negative one would turn into a huge size_t. For 10
  // records of 40 bytes the limit is 400, and a block that unpacks to 360 is refused below.
  int32_t limit = int32_t(size_t(count) * recordSize);
  std::vector<uint8_t> data(static_cast<size_t>(limit));
  int32_t size = 0;
  if (!ReadBlock(channel, data.data(), limit, size) || size != limit) return std::nullopt;
  return data;
}

}  // namespace

std::optional<std::vector<core::SymbolRecord>> RequestSymbols(Channel& channel, const SymbolsDigest& digest) {
  if (!Send(channel, SymbolsRequest{digest})) return std::nullopt;
  // OkNothing also ends here: no table follows it, so reading on would wait for a block that is
  // not coming.
  if (channel.ReceiveResult() != Result::Ok) return std::nullopt;
  auto table = ReadBlockNew(channel, kSymbolTableLimit);
  if (!table) return std::nullopt;
  std::vector<core::SymbolRecord> symbols;
  // The division drops a trailing partial record: two and a half records' worth of bytes gives 2.
  // A table shorter than one record gives an empty vector, not nullopt.
  size_t count = table->size() / core::SymbolRecord::kSize;
  symbols.reserve(count);
  for (size_t i = 0; i < count; ++i) symbols.emplace_back(table->data() + i * core::SymbolRecord::kSize);
  return symbols;
}

bool SendSubscription(Channel& channel, std::span<const int16_t> symbolIndexes) {
  // 32767 indexes still pass; 32768 are refused before anything is sent.
  if (symbolIndexes.size() > size_t(INT16_MAX)) return false;
  return Send(channel, SubscriptionRequest{{symbolIndexes.begin(), symbolIndexes.end()}});
}

Result RequestAccount(Channel& channel, core::AccountEntry& entry, core::AccountRecord& record) {
  if (!Send(channel, AccountRequest{})) {
    channel.Close();
    return Result::Error;
  }
  const Result result = channel.ReceiveResult();
  if (result != Result::Ok) {
    channel.Close();
    return result;
  }
  // Filled locally and copied to `record` after the whole reply has arrived, so a failure leaves
  // both outputs as the caller had them.
  core::AccountRecord account;
  // The reply layout has no login field, so the number comes from the channel.
  account.SetI32(core::AccountRecord::kLogin, channel.Account());

  namespace L = account_reply_layout;
  uint8_t reply[L::kSize];
  if (!channel.Receive(reply, sizeof reply)) {
    channel.Close();
    return Result::Error;
  }
  using A = core::AccountRecord;
  auto& b = account.bytes();
  account.SetI32(A::kDemo, reply[L::kType] == 'd' ? 1 : 0);
  // The reply is packed, with fields at odd offsets such as 1, 5 and 13, so they are copied
  // bytewise instead of being read through a cast pointer.
  std::memcpy(&b[A::kWord197], reply + L::kWord197, 4);
  std::memcpy(&b[A::kBalance], reply + L::kBalance, 8);
  // The reply holds one amount; free margin starts out equal to the balance.
  std::memcpy(&b[A::kFreeMargin], reply + L::kBalance, 8);
  std::memcpy(&b[A::kFreeMarginMode], reply + L::kFreeMarginMode, 4);
  std::memcpy(&b[A::kMarginCallLevel], reply + L::kMarginCallLevel, 4);
  b[A::kMarginCallMode] = reply[L::kMarginCallMode];
  std::memcpy(&b[A::kWord193], reply + L::kWord193, 4);
  std::memcpy(&b[A::kName], reply + L::kName, 64);
  // A name may fill all 64 bytes without a NUL. Ending it here keeps at most 63 characters and
  // stops text reads from running into the next field.
  b[A::kName + 63] = 0;
  std::memcpy(&b[A::kSecond], reply + L::kSecond, 64);
  b[A::kSecond + 63] = 0;
  record = account;

  // Clears what an earlier account may have left; the fields below are then read back from the
  // finished record, so entry and record agree.
  entry = core::AccountEntry{};
  entry.number = channel.Account();
  entry.password = channel.Password();
  char server[128];
  std::snprintf(server, sizeof server, "%s:%d", channel.Host().c_str(), channel.Port());
  entry.server = server;
  entry.demo = account.Demo();
  entry.name = account.Name();
  entry.second = account.Second();
  entry.balance = account.Balance();
  return Result::Ok;
}

bool SendPing(Channel& channel) { return Send(channel, PingRequest{}); }

std::optional<std::string> RequestNewsBody(Channel& channel, int32_t newsId) {
  if (!Send(channel, NewsBodyRequest{newsId})) return std::nullopt;
  if (channel.ReceiveResult() != Result::Ok) return std::nullopt;
  // The buffer must hold at least kTextBlockLimit bytes, the most ReadBlock is allowed to write.
  std::vector<uint8_t> text(kTextBufferSize);
  int32_t size = 0;
  if (!ReadBlock(channel, text.data(), kTextBlockLimit, size)) return std::nullopt;
  return core::GetText(text.data(), size_t(size));
}

std::optional<std::vector<core::TradeRecord>> RequestClosedTrades(Channel& channel, int32_t periodIndex,
                                                                  int32_t second) {
  if (!Send(channel, ClosedTradesRequest{periodIndex, second})) return std::nullopt;
  int32_t count = 0;
  // The upper bound is exclusive here, unlike in RequestHistory. A count of zero also gives
  // nullopt, so a caller cannot tell "no trades" from a failed exchange.
  if (!ReadI32(channel, count) || count <= 0 || count >= kClosedTradesBelow) return std::nullopt;
  auto data = ReadRecordBlock(channel, count, core::TradeRecord::kSize);
  if (!data) return std::nullopt;
  std::vector<core::TradeRecord> trades;
  trades.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) trades.emplace_back(data->data() + size_t(i) * core::TradeRecord::kSize);
  return trades;
}

std::optional<std::vector<core::Bar>> RequestHistory(Channel& channel, const std::string& symbol, int32_t period,
                                                     int32_t from, const DigitsLookup& digitsOf) {
  if (!Send(channel, HistoryRequest{symbol, period, from})) return std::nullopt;
  int32_t count = 0;
  if (!ReadI32(channel, count)) return std::nullopt;
  if (count <= 0 || count > kMaxHistoryBars) {
    channel.Close();
    return std::nullopt;
  }
  auto data = ReadRecordBlock(channel, count, wirebar_layout::kSize);
  if (!data) {
    channel.Close();
    return std::nullopt;
  }
  // Without a lookup function the prices are normalized to 0 digits.
  int digits = digitsOf ? digitsOf(symbol) : 0;
  std::vector<core::Bar> bars;
  bars.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    WireBar w = ReadWireBar(data->data() + size_t(i) * wirebar_layout::kSize);
    // The check sees the bar as received, before rounding. A bad bar is skipped, not fatal, so the
    // result may be shorter than `count`, or even empty.
    if (!IsValidWireBar(w)) continue;
    core::Bar b;
    b.time = w.time;
    b.open = core::NormalizePrice(w.open, digits);
    b.low = core::NormalizePrice(w.low, digits);
    b.high = core::NormalizePrice(w.high, digits);
    b.close = core::NormalizePrice(w.close, digits);
    b.volume = w.volume;
    bars.push_back(b);
  }
  // With 100 bars received and 97 kept, the journal line ends in "(3 of 100)".
  int dropped = count - int(bars.size());
  if (dropped > 0)
    core::Log(core::Error, "%s:%d invalid bars in history (%d of %d)", symbol.c_str(), period, dropped, count);
  return bars;
}

// OkNothing counts as a failure too. The new password is not stored here.
bool ChangePassword(Channel& channel, const std::string& newPassword) {
  if (!Send(channel, ChangePasswordRequest{newPassword})) return false;
  return channel.ReceiveResult() == Result::Ok;
}

}  // namespace fw::link
