/*
 * Folds an account's records into a statement in one pass that fills the summary, symbol rows,
 * month rows, curve and record list from the same amounts. BuildStatement first drops unknown
 * types and sorts by RecordTime, then sums what lies before the range into the starting balance,
 * and only then walks the range, because peak and drawdown depend on the order. ParseDate gives a
 * day's first second, so using it as the end of a Range takes in only that second of the day.
 */
#include "report/Statement.h"

#include <algorithm>
#include <map>

#include "core/TimeStamp.h"
#include "core/TradeTypes.h"

namespace fw::report {
namespace {

using core::TradeRecord;
using core::TradeType;

// Days since 1970-01-01 of a proleptic Gregorian date (the usual era-based conversion).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years run from March here, which puts the leap day last: January and February count to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 0, 1 January 306. For 1970-01-01 the era is 4 and
  // doe 135080, and the sum less 719468 is 0.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// A record of a type the history does not know is left out: it has no name to be listed under.
enum class Kind { Trade, Order, Deposit, Credit, Unknown };

Kind KindOf(const TradeRecord& r) {
  const int type = r.Type();
  // The range test comes first, so the casts below see only known types.
  if (type < 0 || type >= core::kTradeTypeCount) return Kind::Unknown;
  if (core::IsMarket(TradeType(type))) return Kind::Trade;
  if (core::IsPending(TradeType(type))) return Kind::Order;
  return TradeType(type) == TradeType::Balance ? Kind::Deposit : Kind::Credit;
}

double Net(const TradeRecord& r) { return r.Profit() + r.Commission() + r.Swap(); }

void UpperCaseSymbol(TradeRecord& r) {
  for (size_t k = 0; k < 8; ++k) {
    uint8_t& c = r.bytes()[TradeRecord::kSymbol + k];
    if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
  }
}

}  // namespace

std::optional<int64_t> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](size_t at, size_t n, int& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int y, m, d;
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return std::nullopt;
  // The month is checked before DaysInMonth, which uses it as a table index.
  if (y < 1970 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
  return DaysFromCivil(y, m, d) * kSecondsPerDay;
}

int64_t RecordTime(const TradeRecord& r) { return r.Type() > int(TradeType::SellStop) ? r.OpenTime() : r.CloseTime(); }

std::optional<Statement> BuildStatement(std::vector<TradeRecord> history, const Range& range) {
  if (range.from > range.to) return std::nullopt;
  std::erase_if(history, [](const TradeRecord& r) { return KindOf(r) == Kind::Unknown; });
  // Stable, so records with equal stamps keep their incoming order; the curve and the drawdown
  // follow it.
  std::stable_sort(history.begin(), history.end(),
                   [](const TradeRecord& a, const TradeRecord& b) { return RecordTime(a) < RecordTime(b); });

  Statement st;
  st.range = range;
  Summary& s = st.summary;
  for (const auto& r : history)
    if (RecordTime(r) < range.from) s.startingBalance += Net(r);

  std::map<std::string, SymbolRow> symbols;
  std::map<std::pair<int, int>, MonthRow> months;
  double balance = s.startingBalance;
  // The peak moves with deposits, withdrawals and credit, so that money paid in or out is
  // neither a drawdown nor a new high.
  double peak = balance;
  // The curve thus has at least one point, even for an empty range. With an open start it begins
  // at the first record's time, or 0 without records.
  st.curve.push_back(
      {range.from == Range{}.from ? (history.empty() ? 0 : RecordTime(history.front())) : range.from, balance});
  for (auto& r : history) {
    const int64_t time = RecordTime(r);
    if (time < range.from || time > range.to) continue;
    UpperCaseSymbol(r);
    const Kind kind = KindOf(r);
    const double net = Net(r);
    core::CalendarTime c;
    core::StampFields(time, c);
    MonthRow& month = months[{c.year, c.month}];
    month.year = c.year;
    month.month = c.month;
    if (kind == Kind::Deposit || kind == Kind::Credit) {
      (kind == Kind::Deposit ? s.deposits : s.credit) += net;
      (kind == Kind::Deposit ? month.deposits : month.credit) += net;
      // With peak 1000 and balance 900, a deposit of 500 gives 1500 and 1400: the drawdown stays
      // 100.
      peak += net;
    } else {
      s.closedProfit += r.Profit();
      s.commission += r.Commission();
      s.swap += r.Swap();
      month.profit += net;
      SymbolRow& row = symbols[r.Symbol()];
      row.symbol = r.Symbol();
      row.profit += net;
      if (kind == Kind::Trade) {
        ++s.trades;
        ++month.trades;
        ++row.trades;
        // Volume counts hundredths of a lot: 150 is 1.5 lots.
        row.lots += r.Volume() / 100.0;
        // A net of exactly zero counts as a trade, but as neither won nor lost.
        if (net > 0) {
          ++s.won;
          s.grossProfit += net;
          s.largestWin = std::max(s.largestWin, net);
        } else if (net < 0) {
          ++s.lost;
          s.grossLoss += net;
          s.largestLoss = std::min(s.largestLoss, net);
        }
      }
    }
    balance += net;
    peak = std::max(peak, balance);
    // The percentage belongs to the largest fall in money, not the largest in percent: 100 off a
    // peak of 200 (50%) gives way to 500 off 10000 (5%).
    if (peak - balance > s.maxDrawdown) {
      s.maxDrawdown = peak - balance;
      s.maxDrawdownPercent = peak > 0 ? s.maxDrawdown / peak * 100.0 : 0.0;
    }
    st.curve.push_back({time, balance});
    st.records.push_back(r);
  }
  s.resultingBalance = balance;
  if (s.grossLoss < 0) s.profitFactor = s.grossProfit / -s.grossLoss;
  // The maps iterate in key order, which sorts the rows by symbol and by year, then month.
  for (auto& [name, row] : symbols) st.symbols.push_back(std::move(row));
  for (auto& [key, row] : months) st.months.push_back(row);
  return st;
}

}  // namespace fw::report
