// The demo server's simulated market: a seeded random walk per symbol, with history bars of any
// period drawn from the same price path. Not thread-safe: the event loop is its one user, except
// that the fixed symbol table (Count, Info, FindByName, FindByIndex) never changes after
// construction and may be read from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "SymbolCatalog.h"
#include "core/Bar.h"
#include "core/Md5.h"
#include "core/Records.h"

namespace fw::server {

struct Quote {
  int32_t time = 0;
  double bid = 0;
  double ask = 0;
  double high = 0;  // highest ask of the day
  double low = 0;   // lowest bid of the day
};

struct MarketTick {
  size_t symbol = 0;  // position in the table
  Quote quote;
};

class Market {
 public:
  // Builds `historyDays` of hourly history and at most ten days of minute history ending at `now`.
  Market(std::vector<SymbolInfo> infos, uint64_t seed, int64_t now, int historyDays = 730);

  size_t Count() const { return infos_.size(); }
  const SymbolInfo& Info(size_t i) const { return infos_[i]; }
  // The symbol table as sent (count x 672 bytes) and its MD5.
  const std::vector<uint8_t>& TableBytes() const { return table_; }
  const std::vector<core::SymbolRecord>& Records() const { return records_; }
  const core::Md5::Digest& TableDigest() const { return digest_; }
  // The server's number for a symbol is its position + 1.
  std::optional<size_t> FindByIndex(int32_t symbolIndex) const;
  std::optional<size_t> FindByName(const std::string& name) const;
  const Quote& Current(size_t i) const { return quotes_[i]; }
  bool InSession(size_t i, int64_t t) const { return infos_[i].InSession(t); }

  // Makes bid/ask the current quote of symbol i at time `now`, as a tick would: a scripted price
  // source for tests and demos. The day's range and the minute history follow.
  void SetQuote(size_t i, double bid, double ask, int64_t now);

  // Takes a tick another process's market made: the quote as it was there (day range included),
  // and the minute history folded from it as from a tick of our own.
  void Adopt(const MarketTick& tick);

  // Moves about `count` prices of symbols in session at time `now`; returns the new quotes.
  std::vector<MarketTick> Step(int64_t now, int count);

  // Bars of `period` minutes with time >= from, ascending, the current bar included, at most the
  // newest `limit`. Periods of 10080 minutes or more are weekly bars starting on Mondays.
  std::vector<core::Bar> History(size_t i, int32_t period, int32_t from, size_t limit) const;

  // The history as kept: bars of an hour before the minute history, then bars of a minute.
  const std::vector<core::Bar>& Hours(size_t i) const { return series_[i].hours; }
  const std::vector<core::Bar>& Minutes(size_t i) const { return series_[i].minutes; }
  // Another process's history in place of the one drawn here, each list ascending.
  void ReplaceHistory(size_t i, std::vector<core::Bar> hours, std::vector<core::Bar> minutes);
  // Goes on from the last bar's close, at the spread, as the quote at `now` (the day's range from
  // its minutes): after ReplaceHistory, where the walk was left off.
  void Resume(size_t i, int64_t now);
  // The final form of minute bars another process has closed: each takes the place of the bar of
  // its time, or goes in at its place.
  void PutMinutes(size_t i, const std::vector<core::Bar>& bars);
  // Forgets the bars that start before t.
  void DropBefore(int32_t t);

 private:
  struct Series {
    std::vector<core::Bar> hours;    // before minutesFrom
    std::vector<core::Bar> minutes;  // from minutesFrom on, growing with live ticks
    double mid = 0;
  };

  double Round(size_t i, double price) const;
  double NextMid(size_t i, double mid, double sigma, std::mt19937_64& rng);
  void Fold(size_t i, std::vector<core::Bar>& bars, int32_t barTime, double bid, double ask, int volume);
  void Apply(size_t i, int64_t now, double bid, double ask);
  // The quote at the walk's mid, with the day's range from the minute bars of `now`'s day.
  void Requote(size_t i, int64_t now);

  std::vector<SymbolInfo> infos_;
  std::vector<Series> series_;
  std::vector<Quote> quotes_;
  std::vector<core::SymbolRecord> records_;
  std::vector<uint8_t> table_;
  core::Md5::Digest digest_{};
  int64_t minutesFrom_ = 0;
  std::mt19937_64 live_;
};

// The opening time of the bar of `period` minutes that holds time t (weekly: Monday 00:00).
int32_t BarTime(int64_t t, int32_t period);

}  // namespace fw::server
