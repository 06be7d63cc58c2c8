/*
 * Writes a statement's records as CSV text, one row each in the statement's order. StatementCsv
 * builds every row from an array whose order must match kCsvHeader. Symbol and comment are
 * converted to UTF-8 and then passed through CsvField, which quotes them where needed.
 */
#include "report/StatementCsv.h"

#include "core/TradeTypes.h"
#include "report/ReportText.h"

namespace fw::report {

std::string CsvField(std::string_view text) {
  if (text.find_first_of("\",\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    // A quote inside the field is doubled: a,"b" becomes "a,""b""".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string StatementCsv(const Statement& statement) {
  std::string out(kCsvHeader);
  out += "\r\n";
  out.reserve(out.size() + statement.records.size() * 160);
  for (const auto& r : statement.records) {
    const auto type = core::TradeType(r.Type());
    const bool order = core::IsOrder(type);
    const int digits = r.Digits();
    // Balance and credit rows leave price cells empty but keep the commas, so every row has the
    // same number of columns.
    auto price = [&](double v) { return order ? Fixed(v, digits) : std::string(); };
    const std::string fields[] = {
        std::to_string(r.Ticket()),
        TimeText(r.OpenTime()),
        core::TradeTypeName(type, true),
        order ? Fixed(r.Volume() / 100.0, 2) : std::string(),
        CsvField(Utf8FromAnsi(r.Symbol())),
        price(r.OpenPrice()),
        price(r.StopLoss()),
        price(r.TakeProfit()),
        TimeText(r.CloseTime()),
        price(r.ClosePrice()),
        Fixed(r.Commission(), 2),
        Fixed(r.Swap(), 2),
        Fixed(r.Profit(), 2),
        CsvField(Utf8FromAnsi(r.Comment())),
    };
    for (size_t i = 0; i < std::size(fields); ++i) {
      if (i) out += ',';
      out += fields[i];
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace fw::report
