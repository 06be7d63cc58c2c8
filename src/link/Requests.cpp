/*
 * Sends the requests of a logged-in session and decodes their replies. Each function hands its
 * message byte and arguments to the channel in a single Send, then reads the reply in its fixed
 * order: a result byte, a count or a block, depending on the message. Counts and sizes are checked
 * before records are built from them. RequestAccount closes the channel on every failure and
 * RequestHistory on a bad count or block; the other functions make no Close call of their own.
 */
#include "link/Requests.h"

#include <cstdio>
#include <cstring>

#include "core/Journal.h"
#include "core/NormalizePrice.h"
#include "link/CompressedBlock.h"
#include "link/MessageBytes.h"
#include "link/PacketBuffer.h"
#include "link/WireBar.h"

namespace fw::link {
namespace {

int SendAll(Channel& channel, const PacketBuffer& packet) { return channel.Send(packet.Data(), packet.Length()); }

int ReadI32(Channel& channel, int32_t& value) {
  uint8_t b[4];
  if (!channel.Receive(b, 4)) return 0;
  value = core::GetI32(b);
  return 1;
}

// Reads a block that must hold exactly `count` records of `recordSize` bytes.
std::optional<std::vector<uint8_t>> ReadRecordBlock(Channel& channel, int32_t count, size_t recordSize) {
  // Callers must have limited `count` to a positive range already: a negative one would turn into
  // a huge size_t here.
  int32_t limit = int32_t(size_t(count) * recordSize);
  std::vector<uint8_t> data(static_cast<size_t>(limit));
  int32_t size = 0;
  // A block shorter than announced is refused too, so callers may index all `count` records
  // without further checks.
  if (!ReadBlock(channel, data.data(), limit, size) || size != limit) return std::nullopt;
  return data;
}

}  // namespace

std::optional<std::vector<core::SymbolRecord>> RequestSymbols(Channel& channel, const SymbolsDigest& digest) {
  PacketBuffer packet(17);
  packet.AddByte(msg::kSymbols);
  packet.Add(digest.data(), long(digest.size()));
  if (!SendAll(channel, packet)) return std::nullopt;
  // OkNothing also ends here: the server keeps the stored table valid and no block is read.
  if (channel.ReceiveResult() != Code(Result::Ok)) return std::nullopt;
  auto table = ReadBlockNew(channel, kSymbolTableLimit);
  if (!table) return std::nullopt;
  std::vector<core::SymbolRecord> symbols;
  // The division drops an incomplete record at the end of the table.
  size_t count = table->size() / core::SymbolRecord::kSize;
  symbols.reserve(count);
  for (size_t i = 0; i < count; ++i) symbols.emplace_back(table->data() + i * core::SymbolRecord::kSize);
  return symbols;
}

int SendSubscription(Channel& channel, std::span<const int16_t> symbolIndexes) {
  // The count travels as an int16, so a list above 32767 entries is refused before anything is
  // sent. An empty list is sent as a count of 0.
  if (symbolIndexes.size() > size_t(INT16_MAX)) return 0;
  PacketBuffer packet(int(3 + 2 * symbolIndexes.size()));
  packet.AddByte(msg::kSubscription);
  packet.AddInt16(int16_t(symbolIndexes.size()));
  for (int16_t index : symbolIndexes) packet.AddInt16(index);
  return SendAll(channel, packet);
}

int RequestAccount(Channel& channel, core::AccountEntry& entry, core::AccountRecord& record) {
  uint8_t request = msg::kAccount;
  if (!channel.Send(&request, 1)) {
    channel.Close();
    return Code(Result::Error);
  }
  int result = channel.ReceiveResult();
  if (result != Code(Result::Ok)) {
    channel.Close();
    return result;
  }
  core::AccountRecord account;
  account.SetI32(core::AccountRecord::kLogin, channel.Account());

  namespace L = account_reply_layout;
  uint8_t reply[L::kSize];
  if (!channel.Receive(reply, sizeof reply)) {
    channel.Close();
    return Code(Result::Error);
  }
  using A = core::AccountRecord;
  // The reply is packed, with fields at odd offsets such as 1 and 5, so they are copied as bytes
  // instead of being read through typed pointers.
  auto& b = account.bytes();
  account.SetI32(A::kDemo, reply[L::kType] == 'd' ? 1 : 0);
  std::memcpy(&b[A::kWord197], reply + L::kWord197, 4);
  std::memcpy(&b[A::kBalance], reply + L::kBalance, 8);
  // The one balance in the reply fills two fields, so the free margin starts out equal to the
  // balance.
  std::memcpy(&b[A::kFreeMargin], reply + L::kBalance, 8);
  std::memcpy(&b[A::kFreeMarginMode], reply + L::kFreeMarginMode, 4);
  std::memcpy(&b[A::kMarginCallLevel], reply + L::kMarginCallLevel, 4);
  b[A::kMarginCallMode] = reply[L::kMarginCallMode];
  std::memcpy(&b[A::kWord193], reply + L::kWord193, 4);
  std::memcpy(&b[A::kName], reply + L::kName, 64);
  // The 64 bytes may arrive without a NUL; the last one is given up for it, which leaves 63
  // characters.
  b[A::kName + 63] = 0;
  std::memcpy(&b[A::kSecond], reply + L::kSecond, 64);
  b[A::kSecond + 63] = 0;
  // Both outputs are written only once the whole reply is in, so a failure leaves the caller's
  // record and entry unchanged.
  record = account;

  entry = core::AccountEntry{};
  entry.number = channel.Account();
  entry.password = channel.Password();
  char server[128];
  // Host "h" and port 443 give "h:443"; a longer text is cut to 127 characters.
  std::snprintf(server, sizeof server, "%s:%d", channel.Host().c_str(), channel.Port());
  entry.server = server;
  entry.demo = account.Demo();
  entry.name = account.Name();
  entry.second = account.Second();
  entry.balance = account.Balance();
  return Code(Result::Ok);
}

int SendPing(Channel& channel) {
  uint8_t ping = msg::kPing;
  return channel.Send(&ping, 1);
}

std::optional<std::string> RequestNewsBody(Channel& channel, int32_t newsId) {
  PacketBuffer packet(5);
  packet.AddByte(msg::kNewsBody);
  packet.AddInt32(newsId);
  if (!SendAll(channel, packet)) return std::nullopt;
  if (channel.ReceiveResult() != Code(Result::Ok)) return std::nullopt;
  std::vector<uint8_t> text(kTextBufferSize);
  int32_t size = 0;
  if (!ReadBlock(channel, text.data(), kTextBlockLimit, size)) return std::nullopt;
  // Passing the size read keeps the unused rest of the buffer out of the text.
  return core::GetText(text.data(), size_t(size));
}

std::optional<std::vector<core::TradeRecord>> RequestClosedTrades(Channel& channel, int32_t periodIndex,
                                                                  int32_t second) {
  PacketBuffer packet(9);
  packet.AddByte(msg::kClosedTrades);
  packet.AddInt32(periodIndex);
  packet.AddInt32(second);
  if (!SendAll(channel, packet)) return std::nullopt;
  int32_t count = 0;
  // The count comes from the peer and sizes the allocation below, so it is checked first. A count
  // of 0 gives nothing rather than an empty list, and the upper limit itself is already too many,
  // unlike the limit in RequestHistory.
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
  PacketBuffer packet(17);
  packet.AddByte(msg::kHistory);
  packet.AddText(symbol.c_str(), 8);
  packet.AddInt32(period);
  packet.AddInt32(from);
  if (!SendAll(channel, packet)) return std::nullopt;
  int32_t count = 0;
  if (!ReadI32(channel, count)) return std::nullopt;
  // Closing drops whatever the server sent after a count that cannot be used, since the start of
  // the next reply can no longer be found.
  if (count <= 0 || count > kMaxHistoryBars) {
    channel.Close();
    return std::nullopt;
  }
  auto data = ReadRecordBlock(channel, count, wirebar_layout::kSize);
  if (!data) {
    channel.Close();
    return std::nullopt;
  }
  // Without a lookup function the prices are normalized with 0 digits.
  int digits = digitsOf ? digitsOf(symbol) : 0;
  std::vector<core::Bar> bars;
  bars.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    WireBar w = ReadWireBar(data->data() + size_t(i) * wirebar_layout::kSize);
    // One bad bar does not cost the others. If every bar fails, the caller gets an empty list, not
    // nothing.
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
  // With 500 bars received and 497 kept, the journal reports 3 of 500.
  int dropped = count - int(bars.size());
  if (dropped > 0)
    core::Log(core::Error, "%s:%d invalid bars in history (%d of %d)", symbol.c_str(), period, dropped, count);
  return bars;
}

int ChangePassword(Channel& channel, const std::string& newPassword) {
  PacketBuffer packet(17);
  packet.AddByte(msg::kChangePassword);
  packet.AddText(newPassword.c_str(), 16);
  if (!SendAll(channel, packet)) return 0;
  // The server's code is reduced to yes or no. The channel is not told the new password here, so a
  // caller that needs it later must keep it.
  return channel.ReceiveResult() == Code(Result::Ok) ? 1 : 0;
}

}  // namespace fw::link
