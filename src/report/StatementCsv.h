// A statement's records as CSV (RFC 4180: CRLF line ends, fields quoted where they hold a quote,
// a comma or a line end; UTF-8; '.' decimals). Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "report/Statement.h"

namespace fw::report {

inline constexpr std::string_view kCsvHeader =
    "ticket,open_time,type,lots,symbol,open_price,stop_loss,take_profit,close_time,close_price,commission,swap,"
    "profit,comment";

// One field as it goes between the commas.
std::string CsvField(std::string_view text);
// The header row and one row per record, each ended by CRLF.
std::string StatementCsv(const Statement& statement);

}  // namespace fw::report
