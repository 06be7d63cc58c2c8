/*
 * Turns the server's records into the bytes of each reply and push. Builders whose data can vary
 * in size check the limit before a packet exists, so a caller gets a whole message or nothing.
 * Replies open with a result byte or a count, pushes with their message byte, and whatever depends
 * on the result is written only for the code that announces it, because the reader decides from
 * that byte whether to read on. Tables and long texts go through AddBlock as one flat run, while
 * quotes, ticks and trails are added record by record or as plain bytes. No state is kept between
 * calls.
 */
#include "link/ServerReplies.h"

#include <cstring>

#include "core/Le.h"
#include "link/CompressedBlock.h"
#include "link/MessageBytes.h"
#include "link/Requests.h"
#include "link/WireBar.h"

namespace fw::link {
namespace {

template <class Record>
void AddRecordBlock(PacketBuffer& packet, std::span<const Record> records) {
  // Records are laid end to end, record 2 starting at 2 * kSize, and go out as one block. The
  // account push and the closed trades skip this call when they have no records; the symbols reply
  // makes it even for an empty table.
  std::vector<uint8_t> data(records.size() * Record::kSize);
  for (size_t i = 0; i < records.size(); ++i) records[i].WriteTo(data.data() + i * Record::kSize);
  AddBlock(packet, data.data(), data.size());
}

}  // namespace

std::optional<PacketBuffer> BuildSymbolsReply(int result, std::span<const core::SymbolRecord> symbols) {
  // The limit applies to the size of the records before AddBlock and is tested before the result,
  // so an oversized table yields nothing even with a failing result.
  if (symbols.size() * core::SymbolRecord::kSize > size_t(kSymbolTableLimit)) return std::nullopt;
  PacketBuffer packet;
  packet.AddByte(uint8_t(result));
  if (result == Code(Result::Ok)) AddRecordBlock(packet, symbols);
  return packet;
}

PacketBuffer BuildAccountReply(int result, const core::AccountRecord& account) {
  using A = core::AccountRecord;
  PacketBuffer packet;
  packet.AddByte(uint8_t(result));
  // On failure the reply is this one byte and the account is not looked at.
  if (result != Code(Result::Ok)) return packet;
  namespace L = account_reply_layout;
  const auto& b = account.bytes();
  // The array starts uninitialised, so a field added to the layout needs its own copy below or
  // stray stack bytes would be sent.
  uint8_t reply[L::kSize];
  reply[L::kType] = account.Demo() ? 'd' : 'r';
  // Numbers are copied as the bytes the record already holds, without conversion, so the record's
  // byte order is the one on the wire.
  std::memcpy(reply + L::kWord197, &b[A::kWord197], 4);
  std::memcpy(reply + L::kBalance, &b[A::kBalance], 8);
  std::memcpy(reply + L::kFreeMarginMode, &b[A::kFreeMarginMode], 4);
  std::memcpy(reply + L::kMarginCallLevel, &b[A::kMarginCallLevel], 4);
  reply[L::kMarginCallMode] = b[A::kMarginCallMode];
  std::memcpy(reply + L::kWord193, &b[A::kWord193], 4);
  std::memcpy(reply + L::kName, &b[A::kName], 64);
  std::memcpy(reply + L::kSecond, &b[A::kSecond], 64);
  packet.Add(reply, sizeof reply);
  return packet;
}

std::optional<PacketBuffer> BuildQuotePush(std::span<const core::QuoteRecord> quotes) {
  if (quotes.empty() || quotes.size() > size_t(kMaxQuotes)) return std::nullopt;
  // 3 is the message byte plus the two-byte count.
  PacketBuffer packet(int(3 + quotes.size() * core::QuoteRecord::kSize));
  packet.AddByte(msg::kPushQuotes);
  // The limit of 4096 keeps the count positive in a signed 16-bit field.
  packet.AddInt16(int16_t(uint16_t(quotes.size())));
  uint8_t record[core::QuoteRecord::kSize];
  for (const auto& q : quotes) {
    core::WriteQuoteRecord(record, q);
    packet.Add(record, sizeof record);
  }
  return packet;
}

std::optional<PacketBuffer> BuildTickPush(std::span<const core::TickRecord> ticks) {
  if (ticks.empty() || ticks.size() > size_t(kMaxTicks)) return std::nullopt;
  PacketBuffer packet(int(2 + ticks.size() * core::TickRecord::kSize));
  packet.AddByte(msg::kPushTicks);
  // The count has one byte, which is why 255 is the most: 256 would be sent as 0.
  packet.AddByte(uint8_t(ticks.size()));
  uint8_t record[core::TickRecord::kSize];
  for (const auto& t : ticks) {
    core::WriteTickRecord(record, t);
    packet.Add(record, sizeof record);
  }
  return packet;
}

std::optional<PacketBuffer> BuildAccountPush(double balance, double credit, double margin,
                                             std::span<const core::TradeRecord> trades) {
  // An empty list is valid here, unlike for quotes and ticks: the push then ends after the count,
  // at 1 + 3 * 8 + 2 = 27 bytes.
  if (trades.size() > size_t(kMaxPushTrades)) return std::nullopt;
  PacketBuffer packet;
  packet.AddByte(msg::kPushAccount);
  packet.AddDouble(balance);
  packet.AddDouble(credit);
  packet.AddDouble(margin);
  packet.AddInt16(int16_t(trades.size()));
  if (!trades.empty()) AddRecordBlock(packet, trades);
  return packet;
}

std::optional<PacketBuffer> BuildMailPush(std::span<const uint8_t> mailBlock) {
  if (mailBlock.size() > size_t(kTextBlockLimit)) return std::nullopt;
  PacketBuffer packet;
  packet.AddByte(msg::kPushMail);
  AddBlock(packet, mailBlock.data(), mailBlock.size());
  return packet;
}

std::optional<PacketBuffer> BuildNewsPush(int32_t newsId, const std::string& timeText, const std::string& subject) {
  if (subject.empty() || subject.size() >= size_t(kNewsSubjectBelow)) return std::nullopt;
  PacketBuffer packet;
  packet.AddByte(msg::kPushNews);
  packet.AddInt32(newsId);
  packet.AddText(timeText.c_str(), 20);
  // The subject follows without a terminator, so this length is what tells the reader where it
  // ends.
  packet.AddInt16(int16_t(subject.size()));
  packet.Add(subject.data(), long(subject.size()));
  return packet;
}

std::optional<PacketBuffer> BuildNewsBodyReply(int result, const std::string& text) {
  if (text.size() > size_t(kTextBlockLimit)) return std::nullopt;
  PacketBuffer packet;
  packet.AddByte(uint8_t(result));
  if (result == Code(Result::Ok)) AddBlock(packet, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return packet;
}

std::optional<PacketBuffer> BuildClosedTradesReply(std::span<const core::TradeRecord> trades) {
  // The bound itself is refused, unlike the other limits here: 32758 trades pass, 32759 do not.
  if (trades.size() >= size_t(kClosedTradesBelow)) return std::nullopt;
  PacketBuffer packet;
  packet.AddInt32(int32_t(trades.size()));
  if (!trades.empty()) AddRecordBlock(packet, trades);
  return packet;
}

std::optional<PacketBuffer> BuildHistoryReply(std::span<const core::Bar> bars) {
  if (bars.size() > size_t(kMaxHistoryBars)) return std::nullopt;
  PacketBuffer packet;
  packet.AddInt32(int32_t(bars.size()));
  if (bars.empty()) return packet;
  std::vector<uint8_t> data(bars.size() * wirebar_layout::kSize);
  // Each bar is converted to its wire form first, then written at its own 24-byte slot.
  for (size_t i = 0; i < bars.size(); ++i) WriteWireBar(data.data() + i * wirebar_layout::kSize, ToWireBar(bars[i]));
  AddBlock(packet, data.data(), data.size());
  return packet;
}

PacketBuffer BuildPricesReply(int result, const Requote& prices) {
  // 17 is the result byte plus two doubles of 8 bytes; a failing result fills only the first.
  PacketBuffer packet(17);
  packet.AddByte(uint8_t(result));
  if (result == Code(Result::Ok)) {
    packet.AddDouble(prices.bid);
    packet.AddDouble(prices.ask);
  }
  return packet;
}

PacketBuffer BuildOrderReply(int result, const Requote& requote) {
  PacketBuffer packet(17);
  packet.AddByte(uint8_t(result));
  // The prices follow a requote only. An accepted order is answered by the result byte alone, as
  // ReadOrderResult on the client expects.
  if (result == Code(Result::Requote)) {
    packet.AddDouble(requote.bid);
    packet.AddDouble(requote.ask);
  }
  return packet;
}

PacketBuffer BuildResultReply(int result) {
  PacketBuffer packet(1);
  packet.AddByte(uint8_t(result));
  return packet;
}

std::optional<PacketBuffer> BuildTrailingStopsReply(int result, std::span<const ListedTrail> trails) {
  namespace l = trail_list_layout;
  // The result is tested before the count, so a refusal can be sent whatever the list holds.
  if (result != Code(Result::Ok)) return BuildResultReply(result);
  if (trails.size() > size_t(kMaxListedTrails)) return std::nullopt;
  // The body is a head of kEntries bytes holding the count, then the entries; the third of them
  // starts at kEntries + 2 * kEntrySize.
  std::vector<uint8_t> body(l::kEntries + trails.size() * l::kEntrySize);
  core::PutI32(body.data() + l::kCount, int32_t(trails.size()));
  for (size_t i = 0; i < trails.size(); ++i) {
    uint8_t* e = body.data() + l::kEntries + i * l::kEntrySize;
    core::PutI32(e + l::kTicket, trails[i].ticket);
    core::PutI32(e + l::kPoints, trails[i].points);
  }
  PacketBuffer packet(int(1 + body.size()));
  packet.AddByte(uint8_t(result));
  packet.Add(body.data(), long(body.size()));
  return packet;
}

}  // namespace fw::link
