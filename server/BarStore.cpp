/*
 * Copies a market's hourly and one-minute bars to and from the bars table, where the period column
 * holds 60 or 1. Both loads pass their rows through ReadBars, which sorts them by symbol index and
 * leaves out unusable ones, and the market is changed only after the whole read has succeeded.
 * Both stores gather rows from the market and write them in batches, in the same transaction as
 * their deletions, so a failure is reported for the store as a whole.
 */
#include "BarStore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace fw::server {
namespace {

// Rows per INSERT: eight parameters each, within the thousand a statement binds.
constexpr size_t kRowsPerInsert = 120;

// Writes one group of eight placeholders per row, so the text fits exactly that many rows. With
// replace, a bar already stored under the same symbol, period and time is overwritten instead of
// failing the statement.
std::string InsertText(size_t rows, bool replace) {
  std::string sql = "INSERT INTO bars(symbol, period, time, open, low, high, close, volume) VALUES";
  for (size_t r = 0; r < rows; ++r) sql += r ? ",(?,?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?,?)";
  // The minute in progress when the history was stored is stored again once it has closed.
  if (replace)
    sql +=
        " ON CONFLICT(symbol, period, time) DO UPDATE SET open = excluded.open, low = excluded.low, "
        "high = excluded.high, close = excluded.close, volume = excluded.volume";
  return sql;
}

// Borrows the name and the bar from the market, which must not change until the rows are inserted.
struct Row {
  const std::string* symbol;
  int32_t period;
  const core::Bar* bar;
};

// Splits the rows into batches: 250 go as 120, 120 and 10. No rows means no statement and success.
// It opens no transaction itself, so earlier batches are undone only through the caller's.
bool Insert(Db& db, const std::vector<Row>& rows, bool replace) {
  for (size_t at = 0; at < rows.size(); at += kRowsPerInsert) {
    size_t count = std::min(kRowsPerInsert, rows.size() - at);
    const std::string sql = InsertText(count, replace);
    Statement s(db, sql.c_str());
    // Parameters count from 1 and run on across the rows, so the second row starts at 9. The order
    // of the binds must match the column list in InsertText, with low before high.
    int p = 1;
    for (size_t r = at; r < at + count; ++r) {
      const auto& b = *rows[r].bar;
      s.Bind(p++, *rows[r].symbol);
      s.Bind(p++, rows[r].period);
      s.Bind(p++, int64_t(b.time));
      s.Bind(p++, b.open);
      s.Bind(p++, b.low);
      s.Bind(p++, b.high);
      s.Bind(p++, b.close);
      s.Bind(p++, int64_t(b.volume));
    }
    if (!s.Done()) return false;
  }
  return true;
}

// What the table gives back is checked as a peer's bytes would be: a bar outside the times and
// prices a market makes is passed over.
bool Plausible(int64_t time, const core::Bar& b, int64_t volume) {
  // isfinite is needed besides the comparison because infinity is also greater than 0.
  auto price = [](double v) { return std::isfinite(v) && v > 0; };
  // Time and volume are tested as the 64-bit values read, since the bar holds them already cut to
  // 32 bits: 4294967296 would have become 0 and passed.
  return time >= 0 && time <= std::numeric_limits<int32_t>::max() && volume >= 0 &&
         volume <= std::numeric_limits<int32_t>::max() && price(b.open) && price(b.low) && price(b.high) &&
         price(b.close) && b.low <= b.high;
}

// Reads "SELECT symbol, period, time, open, low, high, close, volume ..." into bars per symbol.
bool ReadBars(Statement& s, const Market& market, std::vector<std::vector<core::Bar>>& hours,
              std::vector<std::vector<core::Bar>>& minutes, int32_t* newest) {
  // One vector per symbol of the market, so callers can index both lists even where no row was
  // found.
  hours.assign(market.Count(), {});
  minutes.assign(market.Count(), {});
  // Remembers unknown names too, as an empty optional, so each name is looked up in the market
  // once.
  std::map<std::string, std::optional<size_t>> known;
  for (;;) {
    Step step = s.Next();
    if (step == Step::Done) return true;
    if (step == Step::Error) return false;
    std::string name = s.Text(0);
    auto it = known.find(name);
    if (it == known.end()) it = known.emplace(name, market.FindByName(name)).first;
    const int64_t period = s.Int(1), time = s.Int(2), volume = s.Int(7);
    core::Bar b = core::MakeBar(int32_t(time), s.Real(3), s.Real(4), s.Real(5), s.Real(6), int32_t(volume));
    if (!it->second || (period != 1 && period != 60) || !Plausible(time, b, volume)) continue;
    (period == 60 ? hours : minutes)[*it->second].push_back(b);
    // Only minute bars move newest, and only upwards from the caller's value. It may have moved
    // already when a later row fails.
    if (period == 1 && newest) *newest = std::max(*newest, b.time);
  }
}

}  // namespace

int32_t HistoryCutoff(int32_t minute, int historyDays) {
  // Zero or negative days count as one. The product is taken in 64 bits because from 24,856 days
  // on it no longer fits int32_t.
  return BarTime(int64_t(minute) - int64_t(std::max(historyDays, 1)) * 86400, 60);
}

// Returns which symbols got bars from the table. A failed read gives an empty vector, while an
// empty table gives one false per symbol.
std::vector<bool> LoadHistory(Db& db, Market& market, int32_t* newest) {
  Statement s(db,
              "SELECT symbol, period, time, open, low, high, close, volume FROM bars ORDER BY symbol, period, time");
  std::vector<std::vector<core::Bar>> hours, minutes;
  if (!ReadBars(s, market, hours, minutes, newest)) return {};
  std::vector<bool> taken(market.Count(), false);
  for (size_t i = 0; i < market.Count(); ++i) {
    // A symbol without stored bars keeps what the market holds and stays false in the result.
    if (hours[i].empty() && minutes[i].empty()) continue;
    market.ReplaceHistory(i, std::move(hours[i]), std::move(minutes[i]));
    taken[i] = true;
  }
  return taken;
}

// Merges the stored minutes from `from` onwards, that time included. The query selects period 1
// only, so hours stays empty.
bool LoadMinutes(Db& db, Market& market, int32_t from, int32_t* newest) {
  Statement s(db,
              "SELECT symbol, period, time, open, low, high, close, volume FROM bars WHERE period = 1 AND time >= ? "
              "ORDER BY symbol, time");
  s.Bind(1, int64_t(from));
  std::vector<std::vector<core::Bar>> hours, minutes;
  if (!ReadBars(s, market, hours, minutes, newest)) return false;
  for (size_t i = 0; i < market.Count(); ++i)
    if (!minutes[i].empty()) market.PutMinutes(i, minutes[i]);
  return true;
}

bool StoreHistory(Db& db, const Market& market, const std::vector<bool>& which) {
  return RunTransaction(db, [&] {
           std::vector<Row> rows;
           for (size_t i = 0; i < market.Count(); ++i) {
             // A vector shorter than the market is allowed: symbols past its end are left alone.
             if (i >= which.size() || !which[i]) continue;
             // The rows keep the address of this name after the loop pass, so it has to be the
             // market's own string and not a copy.
             const std::string& name = market.Info(i).name;
             // Clearing the symbol first is what lets the plain INSERT below run without meeting
             // its old rows.
             Statement clear(db, "DELETE FROM bars WHERE symbol = ?");
             clear.Bind(1, name);
             if (!clear.Done()) return false;
             for (const auto& b : market.Hours(i)) rows.push_back({&name, 60, &b});
             for (const auto& b : market.Minutes(i)) rows.push_back({&name, 1, &b});
           }
           return Insert(db, rows, false);
         }) == Outcome::Done;
}

bool StoreMinutes(Db& db, const Market& market, int32_t from, int32_t before, int32_t cutoff) {
  return RunTransaction(db, [&] {
           std::vector<Row> rows;
           for (size_t i = 0; i < market.Count(); ++i) {
             const auto& minutes = market.Minutes(i);
             // The binary search needs the minutes in ascending time. The range includes `from`
             // and excludes `before`: 600 to 720 takes the bars at 600 and 660.
             auto first = std::lower_bound(minutes.begin(), minutes.end(), from,
                                           [](const core::Bar& b, int32_t t) { return b.time < t; });
             for (auto it = first; it != minutes.end() && it->time < before; ++it)
               rows.push_back({&market.Info(i).name, 1, &*it});
           }
           // Removes old bars of every symbol and of both periods; a bar exactly at the cutoff
           // stays.
           Statement drop(db, "DELETE FROM bars WHERE time < ?");
           drop.Bind(1, int64_t(cutoff));
           // A failed deletion skips the insert, and either failure fails the transaction.
           // Replacing is on because the range may include minutes stored before.
           return drop.Done() && Insert(db, rows, true);
         }) == Outcome::Done;
}

}  // namespace fw::server
