#include "session/TrailingStops.h"

#include <cstdio>
#include <functional>

#include "core/Journal.h"
#include "core/Trailing.h"
#include "core/TradeTypes.h"
#include "link/ConnectionChannel.h"
#include "link/TradeRequests.h"

namespace fw::session {

namespace {

using link::Code;
using link::Result;
using link::StreamEnd;

// One of our extension requests on a connection of the job's. A first try that proves nothing (a
// login that broke off, a reset or a silence after the request) is followed by one more on a new
// connection. The server's code; kTrailingUnknown when it ended the connection where the answer
// should be: in order, or by a reset on both tries (a server that reads only the message byte
// resets it, our other bytes unread); else why it was not asked: NoConnection (not reached, or
// the login broke off), Timeout (it stayed silent), or the login's refusal.
int AskExtension(link::ServerConnection& connection, const core::ServerSettings& settings,
                 const std::function<int(link::Channel&)>& ask) {
  auto fail = [&](Result why) {
    core::Log(core::Error, "'%d': trailing stop request failed [%s]", int(settings.Account()), link::ResultText(why));
    return Code(why);
  };
  int resets = 0;
  Result failure = Result::NoConnection;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Result login = OpenSession(connection, settings);
    StreamEnd end = connection.LastEnd();
    // No stream failed: not reached at all, or the server refused the login in words.
    if (login != Result::Ok && end == StreamEnd::None) return fail(login);
    if (end == StreamEnd::None) {
      link::ConnectionChannel channel(connection);
      const int code = ask(channel);
      end = connection.LastEnd();
      connection.Close();
      if (code != link::kTrailingBroken) return code;
      if (end == StreamEnd::Reset && ++resets == 2) return link::kTrailingUnknown;
    } else {
      connection.Close();  // the login (or the byte after its acceptance) broke off
    }
    if (end == StreamEnd::Aborted) return fail(Result::NoConnection);
    failure = end == StreamEnd::TimedOut ? Result::Timeout : Result::NoConnection;
  }
  return fail(failure);
}

}  // namespace

TrailingStops::TrailingStops(core::SharedServerSettings& settings, std::function<void()> changed)
    : settings_(settings),
      changed_(std::move(changed)),
      modify_(
          settings, [this](link::Result result) { Modified(link::Code(result)); }, nullptr),
      ask_([this](const Asked& asked) { Answered(asked); }),
      list_([this](const Listed& listed) { ListedBy(listed); }) {}

TrailingStops::~TrailingStops() {
  list_.Stop();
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
    failed_.erase(ticket);
    touched_.insert(ticket);  // what the listing on its way says of it is older than this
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
  if (ask && !ask_.Begin([this, server, ticket, points](link::ServerConnection& connection) {
        return Asked{server, ticket, points, AskExtension(connection, settings_.Get(), [&](link::Channel& channel) {
                       return link::SetTrailingStop(channel, ticket, points);
                     })};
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
      unknownAt_ = asked.server;
      lastRefusal_ = 0;
      trail = {asked.points, TrailPlace::Terminal, 0};
    } else if (asked.result == Code(Result::Ok)) {
      lastRefusal_ = 0;
      trail = {asked.points, TrailPlace::Server, 0};
    } else {
      // Refused or not reached: the trail stays as it was, which the server's answer did not change.
      lastRefusal_ = asked.result;
      failed_[asked.ticket] = asked.result;
      trail.place = trail.points > 0 ? TrailPlace::Server : TrailPlace::None;
    }
    if (trail.points == 0 || trail.place == TrailPlace::None) trails_.erase(asked.ticket);
  }
  if (changed_) changed_();
}

void TrailingStops::StartListing() {
  const auto settings = settings_.Get();
  const std::string server = ServerKey();
  const std::string key = server + "/" + std::to_string(settings.Account());
  {
    std::lock_guard lock(mutex_);
    // Asked once per server and account; never of a server that does not know our requests.
    if (key == listedFor_ || unknownAt_ == server || list_.Running()) return;
    touched_.clear();
  }
  listedFor_ = key;
  const bool begun = list_.Begin([this, server](link::ServerConnection& connection) {
    Listed listed{server, 2, {}};
    listed.result = AskExtension(connection, settings_.Get(), [&](link::Channel& channel) {
      return link::ListTrailingStops(channel, listed.trails);
    });
    return listed;
  });
  if (!begun) listedFor_.clear();  // no thread now: the next trades try again
}

void TrailingStops::ListedBy(const Listed& listed) {
  {
    std::lock_guard lock(mutex_);
    lastListing_ = listed.result;
    if (listed.result == link::kTrailingUnknown) {
      unknownAt_ = listed.server;
    } else if (listed.result == Code(Result::Ok) && listed.server == ServerKey()) {
      // A trail asked for meanwhile, or one already known, is newer than the list.
      for (const auto& t : listed.trails)
        if (!touched_.count(t.ticket) && !trails_.count(t.ticket))
          trails_[t.ticket] = {t.points, TrailPlace::Server, 0};
    }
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
  StartListing();
  link::ModifyOrderRequest send;
  {
    std::lock_guard lock(mutex_);
    for (auto it = failed_.begin(); it != failed_.end();) {
      bool open = false;
      for (const auto& t : trades) open = open || t.Ticket() == it->first;
      it = open ? std::next(it) : failed_.erase(it);
    }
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
  list_.Join();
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

std::string TrailingStops::Failure(int32_t ticket) const {
  std::lock_guard lock(mutex_);
  auto it = failed_.find(ticket);
  if (it == failed_.end()) return {};
  return std::string("trailing stop failed: ") + link::ResultText(it->second);
}

int TrailingStops::LastListing() const {
  std::lock_guard lock(mutex_);
  return lastListing_;
}

}  // namespace fw::session
