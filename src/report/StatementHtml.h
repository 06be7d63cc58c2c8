// A statement as one self-contained HTML page: inline CSS and SVG, no script, nothing fetched,
// printable. Every server text is escaped. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/Statement.h"

namespace fw::report {

// Who the statement is for, as its heading shows it.
struct StatementHeading {
  int32_t account = 0;
  std::string server;  // "host:port"; may be empty
};

// `text` (UTF-8) with & < > " ' as character references.
std::string HtmlEscape(std::string_view text);
std::string StatementHtml(const Statement& statement, const StatementHeading& heading);

}  // namespace fw::report
