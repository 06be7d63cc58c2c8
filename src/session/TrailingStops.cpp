#include "session/TrailingStops.h"

#include <cstdio>

#include "core/Trailing.h"
#include "core/TradeTypes.h"
#include "link/ConnectionChannel.h"
#include "link/TradeRequests.h"

namespace fw::session {

TrailingStops::TrailingStops(core::SharedServerSettings& settings, std::function<void()> changed)
    : settings_(settings),
      changed_(std::move(changed)),
      modify_(
          settings, [this](link::Result result) { Modified(link::Code(result)); }, nullptr),
      ask_([this](const Asked& asked) { Answered(asked); }) {}

TrailingStops::~TrailingStops() {
  ask_.Stop();
  modify_.Stop();
}

std::string TrailingStops::ServerKey() const {
  const auto s = settings_.Get();
  return s.Host() + ":" + std::to_string(s.Port());
}

bool TrailingStops::Request(int32_t ticket, int32_t points) {
  if (ticket <= 0 || points < 0 || points > link::kMaxTrailingPoints || ask_.Running()) return false;
  const std::string server = ServerKey();
  bool ask = false;
  Trail before;
  {
    std::lock_guard lock(mutex_);
    auto it = trails_.find(ticket);
    if (it != trails_.end()) before = it->second;
    // A server that does not know the request is not asked again: the trail is ours at once.
    if (unknownAt_ == server) {
      if (points == 0) trails_.erase(ticket);
      else trails_[ticket] = {points, TrailPlace::Terminal, 0};
      lastRefusal_ = 0;
    } else if (points == 0 && before.place == TrailPlace::Terminal) {
      trails_.erase(ticket);  // ending a trail that runs here needs nobody else
    } else {
      trails_[ticket].place = TrailPlace::Asking;
      ask = true;
    }
  }
  // Never under the lock: starting joins the last run, whose report takes it.
  if (ask && !ask_.Begin([this, ticket, points](link::ServerConnection& connection) {
        Asked asked{ticket, points, link::Code(OpenSession(connection, settings_.Get()))};
        if (asked.result != link::Code(link::Result::Ok)) return asked;
        link::ConnectionChannel channel(connection);
        asked.result = link::SetTrailingStop(channel, ticket, points);
        connection.Close();
        return asked;
      })) {
    std::lock_guard lock(mutex_);
    if (before.place == TrailPlace::None) trails_.erase(ticket);
    else trails_[ticket] = before;
    return false;
  }
  if (changed_) changed_();
  return true;
}

void TrailingStops::Answered(const Asked& asked) {
  {
    std::lock_guard lock(mutex_);
    Trail& trail = trails_[asked.ticket];
    if (asked.result == link::kTrailingUnknown) {
      unknownAt_ = ServerKey();
      lastRefusal_ = 0;
      trail = {asked.points, TrailPlace::Terminal, 0};
    } else if (asked.result == link::Code(link::Result::Ok)) {
      lastRefusal_ = 0;
      trail = {asked.points, TrailPlace::Server, 0};
    } else {
      // Refused or not reached: the trail stays as it was, which the server's answer did not change.
      lastRefusal_ = asked.result;
      trail.place = trail.points > 0 ? TrailPlace::Server : TrailPlace::None;
    }
    if (trail.points == 0 || trail.place == TrailPlace::None) trails_.erase(asked.ticket);
  }
  if (changed_) changed_();
}

void TrailingStops::Modified(int result) {
  std::lock_guard lock(mutex_);
  auto it = trails_.find(modifying_);
  // A refused Modify is tried again at the next prices.
  if (it != trails_.end() && result != link::Code(link::Result::Ok)) it->second.sent = 0;
  modifying_ = 0;
}

void TrailingStops::OnTrades(const std::vector<core::TradeRecord>& trades) {
  link::ModifyOrderRequest send;
  {
    std::lock_guard lock(mutex_);
    for (auto it = trails_.begin(); it != trails_.end();) {
      const core::TradeRecord* trade = nullptr;
      for (const auto& t : trades)
        if (t.Ticket() == it->first) trade = &t;
      // A closed position's trail ends with it, wherever it ran.
      if (it->second.place != TrailPlace::Asking && (!trade || !core::IsMarket(core::TradeType(trade->Type())))) {
        it = trails_.erase(it);
        continue;
      }
      if (it->second.place != TrailPlace::Terminal) {
        ++it;
        continue;
      }
      Trail& trail = it->second;
      const bool isBuy = core::TradeType(trade->Type()) == core::TradeType::Buy;
      // The stop as it will be once the Modify sent is done, so nothing is sent twice.
      double stop = trade->StopLoss();
      if (trail.sent > 0 && (stop <= 0 || (isBuy ? trail.sent > stop : trail.sent < stop))) stop = trail.sent;
      auto next = core::TrailedStop(isBuy, trade->ClosePrice(), stop, trail.points, trade->Digits());
      if (next && modifying_ == 0 && send.ticket == 0) {
        send.ticket = trade->Ticket();
        send.price = trade->OpenPrice();
        send.stopLoss = *next;
        send.takeProfit = trade->TakeProfit();
        modifying_ = send.ticket;
        trail.sent = *next;
      }
      ++it;
    }
  }
  if (send.ticket == 0 || modify_.Begin(send)) return;
  std::lock_guard lock(mutex_);
  modifying_ = 0;
  if (auto it = trails_.find(send.ticket); it != trails_.end()) it->second.sent = 0;
}

void TrailingStops::Join() {
  ask_.Join();
  modify_.Join();
}

TrailPlace TrailingStops::Place(int32_t ticket) const {
  std::lock_guard lock(mutex_);
  auto it = trails_.find(ticket);
  return it == trails_.end() ? TrailPlace::None : it->second.place;
}

int32_t TrailingStops::Points(int32_t ticket) const {
  std::lock_guard lock(mutex_);
  auto it = trails_.find(ticket);
  return it == trails_.end() ? 0 : it->second.points;
}

std::string TrailingStops::Label(int32_t ticket) const {
  std::lock_guard lock(mutex_);
  auto it = trails_.find(ticket);
  if (it == trails_.end() || it->second.points <= 0) return {};
  const char* where = it->second.place == TrailPlace::Server     ? " (server)"
                      : it->second.place == TrailPlace::Terminal ? " (this terminal)"
                                                                 : "";
  char text[64];
  std::snprintf(text, sizeof text, "trailing %d pts%s", int(it->second.points), where);
  return text;
}

bool TrailingStops::ServerDoesNotKnow() const {
  std::lock_guard lock(mutex_);
  return !unknownAt_.empty() && unknownAt_ == ServerKey();
}

int TrailingStops::LastRefusal() const {
  std::lock_guard lock(mutex_);
  return lastRefusal_;
}

}  // namespace fw::session
