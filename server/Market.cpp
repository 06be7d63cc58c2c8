/*
 * Draws each symbol's price as a random walk and folds it into bars and a current quote. The
 * constructor walks the past; after that, Step, SetQuote and Adopt all pass through Apply, which
 * updates the quote and the newest minute bar. Each series' mid is where its walk stands, and it
 * has to agree with the bars and the quote. Bar lists must stay ascending, because Fold looks only
 * at the last bar and the searches and trims depend on the order. A history from elsewhere goes in
 * through ReplaceHistory, and Resume then brings the mid and quote into line with it.
 */
#include "Market.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fw::server {
namespace {

constexpr int kMinuteHistoryDays = 10;

// Seeds a symbol's history from the seed and its name, not its position, so reordering the table
// leaves each symbol's random sequence the same. The unsigned char keeps name bytes above 0x7F
// from being sign-extended.
uint64_t Mix(uint64_t seed, const std::string& name) {
  uint64_t h = seed ^ 0x9E3779B97F4A7C15ULL;
  for (unsigned char c : name) h = (h ^ c) * 0x100000001B3ULL;
  return h;
}

// Rounds toward minus infinity, where plain division rounds toward zero: FloorDiv(-1, 86400) is
// -1, the day before the epoch. b must be positive.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

int32_t BarTime(int64_t t, int32_t period) {
  if (period >= 10080) {
    int64_t day = FloorDiv(t, 86400);
    // Wednesday 1970-01-07 is day 6: (6 + 4) % 7 = 3, and 6 - 3 + 1 = 4 is Monday the 5th. The
    // added 7 keeps the result non-negative for days before 1970.
    int64_t weekday = ((day + 4) % 7 + 7) % 7;  // 0 = Sunday; 1970-01-01 was a Thursday
    return int32_t((day - weekday + 1) * 86400);
  }
  int64_t span = int64_t(period) * 60;
  // The second modulo serves negative times: t = -30 with a span of 60 gives a remainder of 30 and
  // so a bar at -60, not 0.
  return int32_t(t - (t % span + span) % span);
}

Market::Market(std::vector<SymbolInfo> infos, uint64_t seed, int64_t now, int historyDays)
    : infos_(std::move(infos)), series_(infos_.size()), quotes_(infos_.size()), live_(seed * 31 + 7) {
  for (size_t i = 0; i < infos_.size(); ++i) {
    // The record's number is the position + 1, which FindByIndex undoes.
    auto record = MakeSymbolRecord(infos_[i], int32_t(i + 1));
    records_.push_back(record);
    table_.insert(table_.end(), record.bytes().begin(), record.bytes().end());
  }
  core::Md5 md5;
  md5.Update(table_.data(), table_.size());
  digest_ = md5.Final();

  historyDays = std::max(historyDays, 1);
  // The minute history starts on a day boundary, so no hour is split between the two lists. With
  // historyDays at 10 or less this falls at or before hoursFrom, and the hour list stays empty.
  minutesFrom_ = BarTime(now - int64_t(std::min(historyDays, kMinuteHistoryDays)) * 86400, 1440);
  int64_t hoursFrom = BarTime(now - int64_t(historyDays) * 86400, 60);
  for (size_t i = 0; i < infos_.size(); ++i) {
    std::mt19937_64 rng(Mix(seed, infos_[i].name));
    auto& s = series_[i];
    double mid = infos_[i].price;
    const double hourSigma = infos_[i].volatility;
    // Each hour is walked in 12 steps; each minute in 3.
    for (int64_t t = hoursFrom; t < minutesFrom_; t += 300) {
      if (!infos_[i].InSession(t)) continue;
      // Variances of independent steps add up, so 12 steps of 300 seconds at sigma / sqrt(12) give
      // the hour its full volatility. The minute walk below does the same with 3600 / 20 = 180
      // steps.
      mid = NextMid(i, mid, hourSigma / std::sqrt(12.0), rng);
      double half = infos_[i].spread / 2;
      Fold(i, s.hours, BarTime(t, 60), Round(i, mid - half), Round(i, mid - half) + infos_[i].spread,
           1 + int(rng() % 40));
    }
    for (int64_t t = minutesFrom_; t <= now; t += 20) {
      if (!infos_[i].InSession(t)) continue;
      mid = NextMid(i, mid, hourSigma / std::sqrt(180.0), rng);
      double half = infos_[i].spread / 2;
      Fold(i, s.minutes, BarTime(t, 1), Round(i, mid - half), Round(i, mid - half) + infos_[i].spread,
           1 + int(rng() % 4));
    }
    // Live moves go on from the price where the drawn history ends.
    s.mid = mid;
    Requote(i, now);
  }
}

void Market::Requote(size_t i, int64_t now) {
  const auto& s = series_[i];
  double bid = Round(i, s.mid - infos_[i].spread / 2);
  quotes_[i] = {int32_t(now), bid, Round(i, bid + infos_[i].spread), 0, 0};
  // The day's range from the minute bars of the current day.
  int32_t dayStart = BarTime(now, 1440);
  // The range starts from the quote itself; the zeros set above would otherwise win every min for
  // the low.
  quotes_[i].high = quotes_[i].ask;
  quotes_[i].low = quotes_[i].bid;
  // Walks back from the newest bar and stops at the first one of an earlier day, which is enough
  // because the list is ascending.
  for (auto it = s.minutes.rbegin(); it != s.minutes.rend() && it->time >= dayStart; ++it) {
    quotes_[i].high = std::max(quotes_[i].high, it->high);
    quotes_[i].low = std::min(quotes_[i].low, it->low);
  }
}

// Changes the bars only: the mid and the quote still belong to the old history until Resume is
// called.
void Market::ReplaceHistory(size_t i, std::vector<core::Bar> hours, std::vector<core::Bar> minutes) {
  if (i >= infos_.size()) return;
  series_[i].hours = std::move(hours);
  series_[i].minutes = std::move(minutes);
}

void Market::Resume(size_t i, int64_t now) {
  if (i >= infos_.size()) return;
  auto& s = series_[i];
  // Fold stores the mid as a bar's close, so the close can be taken over without correcting for
  // the spread. Minutes come first because they are the newer list; with both empty the mid stays
  // as it was.
  if (!s.minutes.empty()) s.mid = s.minutes.back().close;
  else if (!s.hours.empty()) s.mid = s.hours.back().close;
  Requote(i, now);
}

void Market::PutMinutes(size_t i, const std::vector<core::Bar>& bars) {
  if (i >= infos_.size()) return;
  auto& minutes = series_[i].minutes;
  for (const auto& b : bars) {
    // Finds the first bar not older than b, so an insert keeps the order: with 10:00 and 10:02
    // held, 10:01 goes between them, while another 10:02 replaces the held one whole instead of
    // adding its volume.
    auto at = std::lower_bound(minutes.begin(), minutes.end(), b.time,
                               [](const core::Bar& x, int32_t t) { return x.time < t; });
    if (at != minutes.end() && at->time == b.time) *at = b;
    else minutes.insert(at, b);
  }
}

void Market::DropBefore(int32_t t) {
  // A bar is judged by its start, so an hour bar that begins before t goes even if it ends after
  // t.
  auto old = [t](const core::Bar& b) { return b.time < t; };
  for (auto& s : series_) {
    s.hours.erase(s.hours.begin(), std::find_if_not(s.hours.begin(), s.hours.end(), old));
    s.minutes.erase(s.minutes.begin(), std::find_if_not(s.minutes.begin(), s.minutes.end(), old));
  }
}

double Market::Round(size_t i, double price) const {
  double scale = std::pow(10.0, infos_[i].digits);
  return std::round(price * scale) / scale;
}

double Market::NextMid(size_t i, double mid, double sigma, std::mt19937_64& rng) {
  std::normal_distribution<double> normal(0.0, 1.0);
  // A gentle pull toward the starting price keeps two years of walking within a plausible range.
  double pull = 0.0005 * std::log(infos_[i].price / mid);
  // The step multiplies, so the price stays positive. The pull changes sign with the distance:
  // from a start of 100, a mid of 110 gives 0.0005 * ln(100 / 110), about -0.00005.
  double next = mid * std::exp(sigma * normal(rng) + pull);
  double floor = infos_[i].price * 0.2;
  return std::max(next, floor);
}

void Market::Fold(size_t, std::vector<core::Bar>& bars, int32_t barTime, double bid, double ask, int volume) {
  double mid = (bid + ask) / 2;
  // Only the last bar can be extended. A time older than it would be appended out of order, so
  // callers must feed times that do not go back. Lows come from bids and highs from asks, while
  // open and close are mids.
  if (!bars.empty() && bars.back().time == barTime) {
    auto& b = bars.back();
    b.low = std::min(b.low, bid);
    b.high = std::max(b.high, ask);
    b.close = mid;
    b.volume += volume;
    return;
  }
  bars.push_back(core::MakeBar(barTime, mid, bid, ask, mid, volume));
}

std::vector<MarketTick> Market::Step(int64_t now, int count) {
  std::vector<MarketTick> ticks;
  if (infos_.empty() || count <= 0) return ticks;
  for (int k = 0; k < count; ++k) {
    size_t i = size_t(live_() % infos_.size());
    // A pick that lands on a closed symbol is spent, not redrawn, so fewer than count prices may
    // move.
    if (!infos_[i].InSession(now)) continue;
    auto& s = series_[i];
    // Each move is sized as one second's share of the hourly volatility, sigma / 60.
    s.mid = NextMid(i, s.mid, infos_[i].volatility / std::sqrt(3600.0), live_);
    double bid = Round(i, s.mid - infos_[i].spread / 2);
    Apply(i, now, bid, Round(i, bid + infos_[i].spread));
    const auto& q = quotes_[i];
    // Several moves of one symbol in one step reach the client as its latest price only.
    auto same = std::find_if(ticks.begin(), ticks.end(), [i](const MarketTick& t) { return t.symbol == i; });
    if (same != ticks.end()) same->quote = q;
    else ticks.push_back({i, q});
  }
  return ticks;
}

void Market::Apply(size_t i, int64_t now, double bid, double ask) {
  auto& q = quotes_[i];
  // The first quote of a new day starts the range afresh; yesterday's extremes would otherwise
  // carry over through the max and min below.
  if (BarTime(now, 1440) != BarTime(q.time, 1440)) {
    q.high = ask;
    q.low = bid;
  }
  q.time = int32_t(now);
  q.bid = bid;
  q.ask = ask;
  q.high = std::max(q.high, ask);
  q.low = std::min(q.low, bid);
  Fold(i, series_[i].minutes, BarTime(now, 1), bid, ask, 1);
}

void Market::SetQuote(size_t i, double bid, double ask, int64_t now) {
  if (i >= infos_.size()) return;
  series_[i].mid = (bid + ask) / 2;
  Apply(i, now, bid, ask);
}

void Market::Adopt(const MarketTick& tick) {
  if (tick.symbol >= infos_.size()) return;
  series_[tick.symbol].mid = (tick.quote.bid + tick.quote.ask) / 2;
  Apply(tick.symbol, tick.quote.time, tick.quote.bid, tick.quote.ask);
  // Apply has widened the range from what this process saw; the sender's quote replaces it, so the
  // day range is the sender's own.
  quotes_[tick.symbol] = tick.quote;
}

std::optional<size_t> Market::FindByIndex(int32_t symbolIndex) const {
  if (symbolIndex < 1 || size_t(symbolIndex) > infos_.size()) return std::nullopt;
  return size_t(symbolIndex - 1);
}

std::optional<size_t> Market::FindByName(const std::string& name) const {
  for (size_t i = 0; i < infos_.size(); ++i)
    if (infos_[i].name == name) return i;
  return std::nullopt;
}

std::vector<core::Bar> Market::History(size_t i, int32_t period, int32_t from, size_t limit) const {
  std::vector<core::Bar> out;
  if (i >= infos_.size() || period <= 0 || limit == 0) return out;
  const auto& s = series_[i];
  auto add = [&](const core::Bar& b) {
    // Each stored bar is moved to the start of its larger bar, and neighbours with the same start
    // merge: minutes 10:00 to 10:04 at period 5 become one bar at 10:00 with the first open, the
    // last close and the summed volume.
    int32_t t = BarTime(b.time, period);
    if (!out.empty() && out.back().time == t) {
      auto& o = out.back();
      o.low = std::min(o.low, b.low);
      o.high = std::max(o.high, b.high);
      o.close = b.close;
      o.volume += b.volume;
    } else {
      out.push_back(core::MakeBar(t, b.open, b.low, b.high, b.close, b.volume));
    }
  };
  // Hourly history serves periods of an hour or more; shorter ones come from minutes only.
  // Bars that start before `from` are skipped whole, so the first bar kept may be partial
  // only when it straddles the start of the minute history.
  if (period >= 60) {
    for (const auto& b : s.hours)
      if (BarTime(b.time, period) >= from) add(b);
  }
  // Minutes must follow the hours, since add merges only into the last bar; that is how a week
  // lying across both lists becomes one bar.
  for (const auto& b : s.minutes)
    if (BarTime(b.time, period) >= from) add(b);
  // Trimmed after merging, so the limit counts finished bars and the oldest are dropped.
  if (out.size() > limit) out.erase(out.begin(), out.end() - std::ptrdiff_t(limit));
  return out;
}

}  // namespace fw::server
