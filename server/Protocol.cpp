#include "Protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Le.h"
#include "core/Records.h"
#include "core/Scramble.h"
#include "link/CompressedBlock.h"
#include "link/MessageBytes.h"
#include "link/PacketBuffer.h"
#include "link/WireBar.h"

namespace fw::server {
namespace {

std::vector<uint8_t> Bytes(const link::PacketBuffer& p) { return p.Bytes(); }

bool InSubscription(const std::vector<size_t>& subscription, size_t symbol) {
  return std::find(subscription.begin(), subscription.end(), symbol) != subscription.end();
}

}  // namespace

RequestNeed RequestSize(uint8_t message, bool symbolsDone, const uint8_t* body, size_t available) {
  RequestNeed need;
  switch (message) {
    case link::msg::kSymbols:
      if (!symbolsDone) {
        need.size = 16;
      } else {
        if (available < 2) return need;
        int16_t count = core::GetI16(body);
        if (count < 0 || count > kMaxSubscription) {
          need.invalid = true;
          return need;
        }
        need.size = 2 + 2 * size_t(count);
      }
      break;
    case link::msg::kAccount:
    case link::msg::kPing:
      need.size = 0;
      break;
    case link::msg::kNewsBody:
      need.size = 4;
      break;
    case link::msg::kClosedTrades:
      need.size = 8;
      break;
    case link::msg::kChangePassword:
    case link::msg::kHistory:
      need.size = 16;
      break;
    case link::msg::kRequestPrices:
      need.size = 12;
      break;
    case link::msg::kOpenOrder:
      need.size = 45;
      break;
    case link::msg::kDeleteOrder:
      need.size = 4;
      break;
    case link::msg::kModifyOrder:
      need.size = 28;
      break;
    case link::msg::kCloseOrder:
      need.size = 16;
      break;
    case link::msg::kCloseBy:
      need.size = 8;
      break;
    default:
      need.invalid = true;
      return need;
  }
  need.complete = available >= need.size;
  return need;
}

std::vector<uint8_t> SymbolsReply(const Market& market, const uint8_t* digest) {
  link::PacketBuffer p(64);
  if (std::memcmp(digest, market.TableDigest().data(), 16) == 0) {
    p.AddByte(1);
    return Bytes(p);
  }
  p.AddByte(0);
  link::AddBlock(p, market.TableBytes().data(), market.TableBytes().size());
  return Bytes(p);
}

std::vector<size_t> ParseSubscription(const Market& market, const uint8_t* body) {
  int16_t count = core::GetI16(body);
  std::vector<size_t> out;
  for (int i = 0; i < count; ++i) {
    auto symbol = market.FindByIndex(core::GetI16(body + 2 + 2 * i));
    if (symbol && !InSubscription(out, *symbol)) out.push_back(*symbol);
  }
  return out;
}

std::vector<uint8_t> AccountReply(const Account& a) {
  link::PacketBuffer p(256);
  p.AddByte(0);
  p.AddByte(a.demo ? 'd' : 'r');
  p.AddInt32(a.leverage);
  p.AddDouble(a.balance);
  p.AddInt32(1);   // free margin counts the floating result
  p.AddInt32(50);  // margin call at 50 %
  p.AddByte(0);    // ... as a margin-level percentage
  p.AddInt32(0);
  p.AddText(a.name.c_str(), 64);
  p.AddText(a.group.c_str(), 64);
  return Bytes(p);
}

std::vector<uint8_t> AccountPush(const Account& a) {
  link::PacketBuffer p(64);
  p.AddByte(link::msg::kPushAccount);
  p.AddDouble(a.balance);
  p.AddDouble(a.credit);
  p.AddDouble(0);
  p.AddInt16(0);
  return Bytes(p);
}

std::vector<uint8_t> QuotesPush(const Market& market, const std::vector<size_t>& subscription) {
  link::PacketBuffer p(int(3 + 22 * subscription.size()));
  size_t count = std::min<size_t>(subscription.size(), 4096);
  p.AddByte(link::msg::kPushQuotes);
  p.AddInt16(int16_t(count));
  for (size_t k = 0; k < count; ++k) {
    size_t i = subscription[k];
    const auto& q = market.Current(i);
    uint8_t rec[core::QuoteRecord::kSize];
    core::WriteQuoteRecord(rec, {int16_t(i + 1), q.time, float(q.bid), float(q.ask), float(q.high), float(q.low)});
    p.Add(rec, sizeof rec);
  }
  return Bytes(p);
}

std::vector<uint8_t> TicksPush(const Market& market, const std::vector<MarketTick>& ticks,
                               const std::vector<size_t>& subscription) {
  std::vector<core::TickRecord> records;
  for (const auto& t : ticks) {
    if (!InSubscription(subscription, t.symbol)) continue;
    records.push_back({int16_t(t.symbol + 1), t.quote.time, float(t.quote.bid), float(t.quote.ask)});
  }
  (void)market;
  link::PacketBuffer p(int(2 + 14 * records.size()));
  for (size_t start = 0; start < records.size(); start += 255) {
    size_t n = std::min<size_t>(255, records.size() - start);
    p.AddByte(link::msg::kPushTicks);
    p.AddByte(uint8_t(n));
    for (size_t k = 0; k < n; ++k) {
      uint8_t rec[core::TickRecord::kSize];
      core::WriteTickRecord(rec, records[start + k]);
      p.Add(rec, sizeof rec);
    }
  }
  return Bytes(p);
}

std::vector<uint8_t> HistoryReply(const Market& market, const uint8_t* body) {
  std::string symbol = core::GetText(body, 8);
  int32_t period = core::GetI32(body + 8);
  int32_t from = core::GetI32(body + 12);
  std::vector<core::Bar> bars;
  if (auto i = market.FindByName(symbol); i && period > 0) bars = market.History(*i, period, from, kMaxHistoryBars);
  link::PacketBuffer p(int(8 + bars.size() * 8));
  p.AddInt32(int32_t(bars.size()));
  if (!bars.empty()) {
    std::vector<uint8_t> data(bars.size() * link::wirebar_layout::kSize);
    for (size_t k = 0; k < bars.size(); ++k)
      link::WriteWireBar(&data[k * link::wirebar_layout::kSize], link::ToWireBar(bars[k]));
    link::AddBlock(p, data.data(), data.size());
  }
  return Bytes(p);
}

std::vector<uint8_t> EmptyCountReply() {
  link::PacketBuffer p(4);
  p.AddInt32(0);
  return Bytes(p);
}

bool Registration::Valid() const {
  return !name.empty() && build == core::kClientBuild && leverage >= 1 && leverage <= 500 &&
         std::isfinite(deposit) && deposit >= 100 && deposit <= 10000000;
}

Registration ParseRegistration(const uint8_t* r) {
  Registration g;
  g.name = core::GetText(r + 36, 64);
  g.group = core::GetText(r + 100, 16);
  g.country = core::GetText(r + 116, 32);
  g.city = core::GetText(r + 148, 32);
  g.state = core::GetText(r + 180, 32);
  g.zip = core::GetText(r + 212, 16);
  g.address = core::GetText(r + 228, 32);
  g.phone = core::GetText(r + 260, 32);
  g.email = core::GetText(r + 292, 32);
  g.company = core::GetText(r + 324, 64);
  g.build = core::GetI32(r + 388);
  g.leverage = core::GetI32(r + 396);
  g.deposit = core::GetF64(r + 400);
  return g;
}

std::vector<uint8_t> RegistrationAnswer(int32_t number, const std::string& password) {
  std::vector<uint8_t> out(16, 0);
  std::snprintf(reinterpret_cast<char*>(out.data()), out.size(), "%d %s", number, password.c_str());
  out[15] = 0;
  core::ScrambleBlock(out.data(), long(out.size()));
  return out;
}

}  // namespace fw::server
