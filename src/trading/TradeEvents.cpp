#include "trading/TradeEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/TradeTypes.h"

namespace fw::trading {
namespace {

using core::TradeRecord;
using core::TradeType;

// Prices travel as rounded values: a level counts as reached within half a point of it.
double HalfPoint(int digits) { return 0.5 * std::pow(10.0, -std::clamp(digits, 0, 8)); }

// What closed the position when it closed at `bid`/`ask`: a buy closes at the bid, a sell at the
// ask, as the server judges its stops.
std::optional<TradeEventKind> ReachedLevel(const TradeRecord& t, double bid, double ask) {
  const double eps = HalfPoint(t.Digits());
  const double sl = t.StopLoss(), tp = t.TakeProfit();
  if (TradeType(t.Type()) == TradeType::Buy) {
    if (sl > 0 && bid <= sl + eps) return TradeEventKind::StopLoss;
    if (tp > 0 && bid >= tp - eps) return TradeEventKind::TakeProfit;
  } else if (TradeType(t.Type()) == TradeType::Sell) {
    if (sl > 0 && ask >= sl - eps) return TradeEventKind::StopLoss;
    if (tp > 0 && ask <= tp + eps) return TradeEventKind::TakeProfit;
  }
  return std::nullopt;
}

TradeEvent EventOf(TradeEventKind kind, const TradeRecord& t, int type, double price) {
  return TradeEvent{kind, t.Ticket(), type, t.Symbol(), t.Volume(), t.Digits(), price};
}

const TradeRecord* FindTicket(const std::vector<TradeRecord>& trades, int32_t ticket) {
  for (const auto& t : trades)
    if (t.Ticket() == ticket) return &t;
  return nullptr;
}

}  // namespace

std::string TradeEventText(const TradeEvent& e) {
  const char* what = e.kind == TradeEventKind::StopLoss     ? "Stop loss"
                     : e.kind == TradeEventKind::TakeProfit ? "Take profit"
                                                            : "Order filled";
  char text[160];
  std::snprintf(text, sizeof text, "%s: #%d %s %.2f %s at %.*f", what, e.ticket, core::TradeTypeName(e.type, true),
                e.volume / 100.0, e.symbol.c_str(), std::clamp(e.digits, 0, 8), e.price);
  return text;
}

std::vector<TradeEvent> TradeEventDetector::OnTrades(int32_t account, const std::vector<TradeRecord>& trades) {
  std::vector<TradeEvent> out;
  if (!known_ || account != account_) {
    // Another account's trades are no news of this one.
    known_ = true;
    account_ = account;
    open_ = trades;
    vanished_.clear();
    return out;
  }
  // A position listed again was not closed (a push may cut a long list short).
  std::erase_if(vanished_, [&](const TradeRecord& v) { return FindTicket(trades, v.Ticket()) != nullptr; });
  for (const TradeRecord& before : open_) {
    const TradeType was = TradeType(before.Type());
    const TradeRecord* now = FindTicket(trades, before.Ticket());
    if (now) {
      if (core::IsPending(was) && core::IsMarket(TradeType(now->Type())))
        Report(EventOf(TradeEventKind::PendingFilled, *now, int(was), now->OpenPrice()), out);
      continue;
    }
    if (!core::IsMarket(was) || (before.StopLoss() <= 0 && before.TakeProfit() <= 0)) continue;
    // The last price the terminal saw may already be the one the server closed at.
    double bid = before.ClosePrice(), ask = before.ClosePrice();
    if (auto seen = lastPrices_.find(before.Symbol()); seen != lastPrices_.end()) {
      bid = seen->second.first;
      ask = seen->second.second;
    }
    if (auto kind = ReachedLevel(before, bid, ask)) {
      Report(EventOf(*kind, before, before.Type(),
                     *kind == TradeEventKind::StopLoss ? before.StopLoss() : before.TakeProfit()),
             out);
      continue;
    }
    vanished_.push_back(before);
    if (vanished_.size() > kMaxVanished) vanished_.pop_front();
  }
  open_ = trades;
  return out;
}

std::vector<TradeEvent> TradeEventDetector::OnPrices(const core::PriceUpdate* updates, int count) {
  std::vector<TradeEvent> out;
  for (int i = 0; i < count; ++i) {
    const core::PriceUpdate& u = updates[i];
    if (lastPrices_.size() < kMaxSymbols || lastPrices_.count(u.symbol)) lastPrices_[u.symbol] = {u.bid, u.ask};
    // One price decides: a position it does not show at a level was closed for another reason.
    std::erase_if(vanished_, [&](const TradeRecord& v) {
      if (v.Symbol() != u.symbol) return false;
      if (auto kind = ReachedLevel(v, u.bid, u.ask))
        Report(EventOf(*kind, v, v.Type(), *kind == TradeEventKind::StopLoss ? v.StopLoss() : v.TakeProfit()), out);
      return true;
    });
  }
  return out;
}

void TradeEventDetector::Report(TradeEvent event, std::vector<TradeEvent>& out) {
  const std::pair<int32_t, TradeEventKind> key{event.ticket, event.kind};
  if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
  reported_.push_back(key);
  if (reported_.size() > kMaxReported) reported_.pop_front();
  out.push_back(std::move(event));
}

}  // namespace fw::trading
