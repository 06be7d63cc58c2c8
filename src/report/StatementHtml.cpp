/*
 * Builds a statement as one HTML page with its style sheet and an SVG balance curve inside it.
 * StatementHtml appends the head and the summary, then, if the range holds records, the curve, the
 * symbol and month tables and the record list; each helper adds its part to the same string, so
 * the call order is the page order. Symbols and comments go through Utf8FromAnsi and then
 * HtmlEscape, while formatted numbers and times are appended as they are.
 */
#include "report/StatementHtml.h"

#include <algorithm>
#include <cstdio>

#include "core/TradeTypes.h"
#include "report/ReportText.h"

namespace fw::report {
namespace {

// The nth-child rules left-align open time, type, symbol, close time and comment. They go by
// position, so a column added or moved in WriteRecords needs the numbers changed here too.
constexpr const char* kStyle =
    "body{font-family:sans-serif;font-size:13px;color:#222;margin:24px}"
    "h1{font-size:20px;margin:0 0 4px}h2{font-size:15px;margin:22px 0 6px}"
    "p.sub{color:#555;margin:0 0 12px}p.empty{font-weight:bold}"
    "table{border-collapse:collapse}td,th{padding:2px 8px;border-bottom:1px solid #ddd;white-space:nowrap}"
    "th{background:#eef;text-align:left}td.n{text-align:right}tr.total td{font-weight:bold;border-top:1px solid #888}"
    "td.neg{color:#b00}table.rec td{text-align:right}"
    "table.rec td:nth-child(2),table.rec td:nth-child(3),table.rec td:nth-child(5),table.rec td:nth-child(9),"
    "table.rec td:nth-child(14){text-align:left}svg{border:1px solid #ccc;background:#fcfcff}"
    "@media print{body{margin:0}h2{break-after:avoid}tr{break-inside:avoid}}";

constexpr int kCurveWidth = 800;
constexpr int kCurveHeight = 240;
constexpr int kCurveMargin = 10;

std::string Money(double v) { return Fixed(v, 2); }

// A right-aligned number cell; negative money in red.
std::string NumberCell(const std::string& text, bool negative = false) {
  // The text is inserted unescaped, so it must be numeric text made here; TextCell is the one that
  // escapes.
  return std::string(negative ? "<td class=\"n neg\">" : "<td class=\"n\">") + text + "</td>";
}
std::string MoneyCell(double v) { return NumberCell(Money(v), v < 0); }
std::string TextCell(std::string_view text) { return "<td>" + HtmlEscape(text) + "</td>"; }

// An end left at the Range default is an extreme value and not a date, so it is put in words
// instead of going through DateText.
std::string PeriodText(const Range& range) {
  if (range.Whole()) return "whole history";
  std::string from = range.from == Range{}.from ? "the beginning" : DateText(range.from);
  std::string to = range.to == Range{}.to ? "today" : DateText(range.to);
  return from + " to " + to;
}

void WriteSummary(std::string& out, const Summary& s) {
  // The values are formatted into strings here, so the loop below treats money, counts and
  // combined texts alike. Without a losing trade there is no profit factor and a dash stands in.
  const std::pair<const char*, std::string> rows[] = {
      {"Starting balance", Money(s.startingBalance)},
      {"Deposits/withdrawals", Money(s.deposits)},
      {"Credit", Money(s.credit)},
      {"Closed trades profit/loss", Money(s.closedProfit)},
      {"Commission", Money(s.commission)},
      {"Swap", Money(s.swap)},
      {"Resulting balance", Money(s.resultingBalance)},
      {"Trades", std::to_string(s.trades)},
      {"Won / lost", std::to_string(s.won) + " / " + std::to_string(s.lost)},
      {"Largest win", Money(s.largestWin)},
      {"Largest loss", Money(s.largestLoss)},
      {"Gross profit", Money(s.grossProfit)},
      {"Gross loss", Money(s.grossLoss)},
      {"Profit factor", s.profitFactor ? Fixed(*s.profitFactor, 2) : "-"},
      {"Maximal drawdown", Money(s.maxDrawdown) + " (" + Fixed(s.maxDrawdownPercent, 2) + "%)"},
  };
  out += "<table class=\"summary\">";
  for (const auto& [label, value] : rows)
    out += "<tr><th>" + std::string(label) + "</th>" + NumberCell(value) + "</tr>";
  out += "</table>\n";
}

// The points of `curve` worth drawing in `columns` pixel columns: all of them when they are few;
// otherwise per column the first, the lowest, the highest and the last, in time order, which
// keeps every peak and trough of a long history without a point per record.
std::vector<size_t> CurveIndexes(const std::vector<CurvePoint>& curve, size_t columns) {
  const size_t n = curve.size();
  std::vector<size_t> out;
  // WriteCurve asks for 780 columns, so up to 3120 points are all drawn and the work below starts
  // at 3121.
  if (n <= 4 * columns) {
    for (size_t i = 0; i < n; ++i) out.push_back(i);
    return out;
  }
  for (size_t c = 0; c < columns; ++c) {
    // Each slice ends where the next begins, so no point is skipped or counted twice. As n is
    // above 4 * columns, a slice holds at least four points and end - 1 is valid. With 7800 points
    // and 780 columns, slice 1 is 10 to 19.
    const size_t begin = c * n / columns, end = (c + 1) * n / columns;
    size_t low = begin, high = begin;
    for (size_t i = begin; i < end; ++i) {
      if (curve[i].balance < curve[low].balance) low = i;
      if (curve[i].balance > curve[high].balance) high = i;
    }
    // The lower index of the two extremes goes first, so the line never runs back in time.
    size_t picks[4] = {begin, std::min(low, high), std::max(low, high), end - 1};
    // The four picks never decrease, so comparing with the last index is enough to drop repeats,
    // such as a slice whose first point is also its lowest.
    for (size_t k : picks)
      if (out.empty() || out.back() != k) out.push_back(k);
  }
  return out;
}

// The balance after each record, left to right in time order, scaled into the box.
void WriteCurve(std::string& out, const std::vector<CurvePoint>& curve) {
  // Needs a curve with at least one point; BuildStatement puts the starting balance in first.
  double low = curve.front().balance, high = low;
  for (const auto& p : curve) {
    low = std::min(low, p.balance);
    high = std::max(high, p.balance);
  }
  // A flat curve would divide by zero below. Widening the scale puts the line in the middle: a
  // steady 1000 is drawn between 999 and 1001, and the two labels show those values.
  if (high - low < 0.01) {
    high += 1;
    low -= 1;
  }
  // The area inside the margins, 780 by 220.
  const double w = kCurveWidth - 2 * kCurveMargin, h = kCurveHeight - 2 * kCurveMargin;
  // Points are spaced evenly by record, not by elapsed time. A single point gets step 0, which
  // avoids a division by zero.
  const double step = curve.size() > 1 ? w / double(curve.size() - 1) : 0;
  char text[160];
  std::snprintf(text, sizeof text,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                "role=\"img\" aria-label=\"balance curve\">",
                kCurveWidth, kCurveHeight, kCurveWidth, kCurveHeight);
  out += text;
  out += "<polyline fill=\"none\" stroke=\"#2a5db0\" stroke-width=\"1.5\" points=\"";
  bool first = true;
  for (size_t i : CurveIndexes(curve, size_t(w))) {
    // Uses the index in the full curve, not the count of points drawn, so thinning leaves each
    // kept point at its place.
    const double x = kCurveMargin + step * double(i);
    // SVG y grows downwards, so the difference is taken from the top: the highest balance lands at
    // 10, the lowest at 230.
    const double y = kCurveMargin + (high - curve[i].balance) / (high - low) * h;
    std::snprintf(text, sizeof text, "%s%.1f,%.1f", first ? "" : " ", x, y);
    first = false;
    out += text;
  }
  out += "\"/>";
  std::snprintf(text, sizeof text, "<text x=\"%d\" y=\"%d\" font-size=\"11\" fill=\"#555\">", kCurveMargin + 2,
                kCurveMargin + 10);
  out += text + Money(high) + "</text>";
  std::snprintf(text, sizeof text, "<text x=\"%d\" y=\"%d\" font-size=\"11\" fill=\"#555\">", kCurveMargin + 2,
                kCurveHeight - kCurveMargin - 2);
  out += text + Money(low) + "</text></svg>\n";
}

void WriteSymbols(std::string& out, const Statement& st) {
  out += "<table><tr><th>Symbol</th><th>Trades</th><th>Lots</th><th>Profit</th></tr>";
  // Totals add the unrounded values, so they can differ from the sum of the printed ones: two
  // profits of 1.004 print as 1.00 each and total 2.01.
  int trades = 0;
  double lots = 0, profit = 0;
  for (const auto& r : st.symbols) {
    out += "<tr>" + TextCell(Utf8FromAnsi(r.symbol)) + NumberCell(std::to_string(r.trades)) +
           NumberCell(Fixed(r.lots, 2)) + MoneyCell(r.profit) + "</tr>";
    trades += r.trades;
    lots += r.lots;
    profit += r.profit;
  }
  out += "<tr class=\"total\"><td>Total</td>" + NumberCell(std::to_string(trades)) + NumberCell(Fixed(lots, 2)) +
         MoneyCell(profit) + "</tr></table>\n";
}

void WriteMonths(std::string& out, const Statement& st) {
  out += "<table><tr><th>Month</th><th>Trades</th><th>Profit</th><th>Deposits</th><th>Credit</th></tr>";
  // Serves only as a set of sums; its year and month stay 0 and are not printed.
  MonthRow total;
  char name[16];
  for (const auto& m : st.months) {
    std::snprintf(name, sizeof name, "%04d-%02d", m.year, m.month);
    out += "<tr>" + TextCell(name) + NumberCell(std::to_string(m.trades)) + MoneyCell(m.profit) +
           MoneyCell(m.deposits) + MoneyCell(m.credit) + "</tr>";
    total.trades += m.trades;
    total.profit += m.profit;
    total.deposits += m.deposits;
    total.credit += m.credit;
  }
  out += "<tr class=\"total\"><td>Total</td>" + NumberCell(std::to_string(total.trades)) + MoneyCell(total.profit) +
         MoneyCell(total.deposits) + MoneyCell(total.credit) + "</tr></table>\n";
}

// The longest table: cells are appended in place and aligned by the table's style, not per cell.
void WriteRecords(std::string& out, const Statement& st) {
  out +=
      "<table class=\"rec\"><tr><th>Ticket</th><th>Open time</th><th>Type</th><th>Lots</th><th>Symbol</th>"
      "<th>Price</th><th>S/L</th><th>T/P</th><th>Close time</th><th>Price</th><th>Commission</th><th>Swap</th>"
      "<th>Profit</th><th>Comment</th></tr>\n";
  // Does not escape: text taken from a record must be escaped by the caller, as symbol and comment
  // are below.
  auto cell = [&out](std::string_view text) {
    out += "<td>";
    out += text;
    out += "</td>";
  };
  // Only the colour class is set per cell; right alignment comes from the table.rec rule.
  auto money = [&out](double v) {
    out += v < 0 ? "<td class=\"neg\">" : "<td>";
    out += Money(v);
    out += "</td>";
  };
  for (const auto& r : st.records) {
    const auto type = core::TradeType(r.Type());
    const bool order = core::IsOrder(type);
    // Balance and credit rows still get the cell, left empty, so later columns stay under their
    // headings and the nth-child rules keep matching.
    auto price = [&](double v) { cell(order ? Fixed(v, r.Digits()) : std::string()); };
    out += "<tr>";
    cell(std::to_string(r.Ticket()));
    cell(TimeText(r.OpenTime()));
    cell(core::TradeTypeName(type, true));
    cell(order ? Fixed(r.Volume() / 100.0, 2) : std::string());
    cell(HtmlEscape(Utf8FromAnsi(r.Symbol())));
    price(r.OpenPrice());
    price(r.StopLoss());
    price(r.TakeProfit());
    cell(TimeText(r.CloseTime()));
    price(r.ClosePrice());
    money(r.Commission());
    money(r.Swap());
    money(r.Profit());
    cell(HtmlEscape(Utf8FromAnsi(r.Comment())));
    out += "</tr>\n";
  }
  out += "</table>\n";
}

}  // namespace

// Reads the input once and writes to a new string, so the ampersand of an entity just added is not
// escaped again: a<b&c becomes a&lt;b&amp;c. Both kinds of quote are replaced, so the result also
// fits inside a quoted attribute. UTF-8 passes through whole, since the bytes of its longer
// sequences are all 0x80 or above and match no case.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string StatementHtml(const Statement& st, const StatementHeading& heading) {
  std::string out;
  // A size estimate that spares repeated growth on long histories; a larger page still fits, as
  // the string grows.
  out.reserve(4096 + st.records.size() * 260);
  const std::string account = std::to_string(heading.account);
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Statement of account " + account +
         "</title><style>";
  out += kStyle;
  out += "</style></head><body>\n<h1>Account statement</h1>\n<p class=\"sub\">Account " + account;
  if (!heading.server.empty()) out += " on " + HtmlEscape(heading.server);
  out += ", " + HtmlEscape(PeriodText(st.range)) + ". Balances include credit.</p>\n";
  // The summary follows even for an empty period, because the starting balance from earlier
  // records still counts.
  if (st.records.empty()) out += "<p class=\"empty\">No trades or balance operations in this period.</p>\n";
  WriteSummary(out, st.summary);
  if (!st.records.empty()) {
    out += "<h2>Balance</h2>\n";
    WriteCurve(out, st.curve);
    out += "<h2>By symbol</h2>\n";
    WriteSymbols(out, st);
    out += "<h2>By month</h2>\n";
    WriteMonths(out, st);
    out += "<h2>Records</h2>\n";
    WriteRecords(out, st);
  }
  out += "</body></html>\n";
  return out;
}

}  // namespace fw::report
