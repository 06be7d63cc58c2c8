#include "link/PushReaders.h"

#include <cmath>

#include "link/CompressedBlock.h"
#include "link/MessageBytes.h"

namespace fw::link {
namespace {

// A price the terminal can show, store and compute with. NaN, infinities and prices at or below
// zero from a broken or hostile server would be shown, saved and turned into infinite profits.
bool UsablePrice(float p) { return std::isfinite(p) && p > 0; }
bool UsableRange(float p) { return std::isfinite(p) && p >= 0; }  // 0: no high or low yet

bool Usable(const core::QuoteRecord& q) {
  return UsablePrice(q.bid) && UsablePrice(q.ask) && UsableRange(q.high) && UsableRange(q.low);
}
bool Usable(const core::TickRecord& t) { return UsablePrice(t.bid) && UsablePrice(t.ask); }

}  // namespace

std::optional<std::vector<core::QuoteRecord>> ReadQuotePacket(Channel& channel) {
  uint8_t countBytes[2];
  if (!channel.Receive(countBytes, 2)) return std::nullopt;
  unsigned count = core::GetU16(countBytes);
  if (count == 0) return std::nullopt;
  // The records of a count we refuse would be read as messages of their own: end the link.
  if (count > unsigned(kMaxQuotes)) {
    channel.Close();
    return std::nullopt;
  }
  std::vector<uint8_t> data(count * core::QuoteRecord::kSize);
  if (!channel.Receive(data.data(), long(data.size()))) {
    channel.Close();
    return std::nullopt;
  }
  std::vector<core::QuoteRecord> quotes;
  quotes.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    const core::QuoteRecord q = core::ReadQuoteRecord(data.data() + i * core::QuoteRecord::kSize);
    if (Usable(q)) quotes.push_back(q);
  }
  if (quotes.empty()) return std::nullopt;
  return quotes;
}

int ReadTickPacket(Channel& channel, std::vector<core::TickRecord>& ticks) {
  uint8_t count = 0;
  if (!channel.Receive(&count, 1) || count == 0) return -1;
  uint8_t data[kMaxTicks * core::TickRecord::kSize];
  if (!channel.Receive(data, long(count * core::TickRecord::kSize))) {
    channel.Close();  // what arrived of the records must not be read as the next message
    return -1;
  }
  ticks.clear();
  for (unsigned i = 0; i < count; ++i) {
    const core::TickRecord t = core::ReadTickRecord(data + i * core::TickRecord::kSize);
    if (Usable(t)) ticks.push_back(t);
  }
  return int(ticks.size());
}

bool ReadAccountPush(Channel& channel, const AccountPushTarget& target) {
  uint8_t values[24];
  if (!channel.Receive(values, sizeof values)) return false;
  core::AccountRecord account = target.getAccount ? target.getAccount() : core::AccountRecord{};
  account.SetF64(core::AccountRecord::kBalance, core::GetF64(values));
  account.SetF64(core::AccountRecord::kCredit, core::GetF64(values + 8));
  account.SetF64(core::AccountRecord::kMargin, core::GetF64(values + 16));
  if (target.setAccount) target.setAccount(account);

  auto setTrades = [&](std::vector<core::TradeRecord> trades) {
    if (target.setTrades) target.setTrades(std::move(trades));
  };
  uint8_t countBytes[2];
  if (!channel.Receive(countBytes, 2)) return false;
  int count = core::GetI16(countBytes);
  if (count == 0) {
    setTrades({});
    return true;
  }
  if (count < 0 || count > kMaxPushTrades) {
    setTrades({});
    channel.Close();
    return false;
  }
  int32_t limit = int32_t(count * int(core::TradeRecord::kSize));
  std::vector<uint8_t> data(static_cast<size_t>(limit));
  int32_t size = 0;
  // A block shorter than the count would hand on records that never arrived: it fails too.
  if (!ReadBlock(channel, data.data(), limit, size) || size != limit) {
    setTrades({});
    return false;
  }
  std::vector<core::TradeRecord> trades;
  trades.reserve(size_t(count));
  for (int i = 0; i < count; ++i) trades.emplace_back(data.data() + size_t(i) * core::TradeRecord::kSize);
  setTrades(std::move(trades));
  return true;
}

bool ReadMail(Channel& channel, std::vector<uint8_t>& mail) {
  std::vector<uint8_t> data(kTextBufferSize);
  int32_t size = 0;
  if (!ReadBlock(channel, data.data(), kTextBlockLimit, size)) return false;
  data.resize(size_t(size));
  mail = std::move(data);
  return true;
}

bool ReadNews(Channel& channel, core::NewsRecord& news) {
  using N = core::NewsRecord;
  N record;
  auto& b = record.bytes();
  uint8_t head[4 + 20 + 2];
  if (!channel.Receive(head, sizeof head)) return false;
  int32_t newsId = core::GetI32(head);
  record.SetI32(N::kNewsId, newsId);
  record.SetI32(N::kSequence, newsId);
  std::memcpy(&b[N::kTimeText], head + 4, 20);
  b[N::kTimeText + 19] = 0;
  int length = core::GetI16(head + 24);
  if (length <= 0 || length >= kNewsSubjectBelow) return false;
  if (!channel.Receive(&b[N::kSubject], length)) return false;
  b[N::kSubject + size_t(length)] = 0;
  news = record;
  return true;
}

}  // namespace fw::link
