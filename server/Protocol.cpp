/*
 * Turns market and account state into the bytes of replies and pushes. The functions pick and
 * convert the records, then the link builders make the packet; where a builder may return nothing,
 * Bytes turns that into an empty vector. Symbols are indexed from 0 in the market but numbered
 * from 1 in the quote and tick records. History is split so that HistoryBars reads the market and
 * the reply can be built later from the bars alone.
 */
#include "Protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Le.h"
#include "core/Records.h"
#include "core/Scramble.h"
#include "link/MessageBytes.h"
#include "link/ServerReplies.h"

namespace fw::server {
namespace {

std::vector<uint8_t> Bytes(const std::optional<link::PacketBuffer>& p) {
  return p ? p->Bytes() : std::vector<uint8_t>();
}

bool InSubscription(const std::vector<size_t>& subscription, size_t symbol) {
  return std::find(subscription.begin(), subscription.end(), symbol) != subscription.end();
}

}  // namespace

std::vector<uint8_t> SymbolsReply(const Market& market, const std::array<uint8_t, 16>& digest) {
  // A digest equal to the market's own means the client already holds this table, so the answer
  // carries no records.
  if (digest == market.TableDigest()) return Bytes(link::BuildSymbolsReply(link::Code(link::Result::OkNothing), {}));
  return Bytes(link::BuildSymbolsReply(link::Code(link::Result::Ok), market.Records()));
}

core::AccountRecord MakeAccountRecord(const Account& a) {
  using R = core::AccountRecord;
  R r;
  r.SetI32(R::kLogin, a.number);
  r.SetI32(R::kDemo, a.demo ? 1 : 0);
  r.SetText(R::kName, 64, a.name);
  r.SetText(R::kSecond, 64, a.group);
  r.SetF64(R::kBalance, a.balance);
  r.SetF64(R::kCredit, a.credit);
  // A balance of 1000 and a credit of 50 give 1050; the results of open trades are not in this
  // figure.
  r.SetF64(R::kFreeMargin, a.balance + a.credit);
  r.SetI32(R::kFreeMarginMode, 1);  // free margin counts the floating result
  r.SetI32(R::kMarginCallLevel, 50);
  r.SetMarginCallMode(0);  // the level is a margin-level percentage
  r.SetI32(R::kWord197, a.leverage);
  return r;
}

std::vector<uint8_t> AccountReply(const Account& a) {
  return link::BuildAccountReply(link::Code(link::Result::Ok), MakeAccountRecord(a)).Bytes();
}

std::vector<uint8_t> QuotesPush(const Market& market, const std::vector<size_t>& subscription) {
  std::vector<core::QuoteRecord> quotes;
  for (size_t i : subscription) {
    // Symbols beyond the packet's limit are left out, counted in the order of the subscription.
    if (quotes.size() == size_t(link::kMaxQuotes)) break;
    const auto& q = market.Current(i);
    quotes.push_back({int16_t(i + 1), q.time, float(q.bid), float(q.ask), float(q.high), float(q.low)});
  }
  return Bytes(link::BuildQuotePush(quotes));
}

std::vector<uint8_t> TicksPush(const std::vector<MarketTick>& ticks, const std::vector<size_t>& subscription) {
  std::vector<core::TickRecord> records;
  for (const auto& t : ticks)
    if (InSubscription(subscription, t.symbol))
      records.push_back({int16_t(t.symbol + 1), t.quote.time, float(t.quote.bid), float(t.quote.ask)});
  std::vector<uint8_t> out;
  constexpr size_t kPerPush = size_t(link::kMaxTicks);
  // At 255 a packet, 600 records give pushes of 255, 255 and 90, joined in one vector in the order
  // of the ticks; with no records the loop does not run.
  for (size_t start = 0; start < records.size(); start += kPerPush) {
    size_t n = std::min(kPerPush, records.size() - start);
    auto packet = Bytes(link::BuildTickPush(std::span(records).subspan(start, n)));
    out.insert(out.end(), packet.begin(), packet.end());
  }
  return out;
}

std::vector<core::Bar> HistoryBars(const Market& market, const std::string& symbol, int32_t period, int32_t from) {
  auto i = market.FindByName(symbol);
  // An unknown symbol or a period of 0 or less gives no bars, and HistoryReply then builds its
  // reply from an empty list.
  if (!i || period <= 0) return {};
  return market.History(*i, period, from, size_t(link::kMaxHistoryBars));
}

std::vector<uint8_t> HistoryReply(std::span<const core::Bar> bars) { return Bytes(link::BuildHistoryReply(bars)); }

std::vector<uint8_t> HistoryReply(const Market& market, const std::string& symbol, int32_t period, int32_t from) {
  return HistoryReply(HistoryBars(market, symbol, period, from));
}

}  // namespace fw::server
