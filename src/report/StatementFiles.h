// Writes a statement's two files into a folder, each through the atomic rewrite. Blocks on the
// disk: not for the UI thread.
#pragma once

#include <filesystem>
#include <string>

#include "report/Statement.h"
#include "report/StatementHtml.h"

namespace fw::report {

inline constexpr const char* kHtmlName = "statement.html";
inline constexpr const char* kCsvName = "statement.csv";

// Writes `folder`/statement.csv and `folder`/statement.html. Empty on success, else a one-line
// reason; then neither file of this statement is left (an older one may stay).
std::string WriteStatementFiles(const std::filesystem::path& folder, const Statement& statement,
                                const StatementHeading& heading);

// One file, HTML or CSV by its name's extension (".csv", any case, is CSV). Empty or a reason.
std::string WriteStatementFile(const std::filesystem::path& file, const Statement& statement,
                               const StatementHeading& heading);

}  // namespace fw::report
