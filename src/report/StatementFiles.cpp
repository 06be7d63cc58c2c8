/*
 * Renders a statement to text in memory and hands its bytes to WriteFileAtomically, answering with
 * an empty string or a one-line reason. The two-file form writes the CSV first and takes it back
 * if the HTML fails; the one-file form picks the format from the name.
 */
#include "report/StatementFiles.h"

#include <span>
#include <system_error>

#include "core/Files.h"
#include "report/StatementCsv.h"

namespace fw::report {
namespace {

// The span borrows the string's storage. A temporary passed in lives until the end of the full
// expression, so the write must finish within it.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string CannotWrite(const std::filesystem::path& file) { return "cannot write " + file.string(); }

bool IsCsvName(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext == ".csv";
}

}  // namespace

std::string WriteStatementFiles(const std::filesystem::path& folder, const Statement& statement,
                                const StatementHeading& heading) {
  std::error_code ec;
  // With an error code, a folder that cannot be examined gives false instead of an exception.
  if (!std::filesystem::is_directory(folder, ec)) return "no folder " + folder.string();
  const auto csv = folder / kCsvName;
  const auto html = folder / kHtmlName;
  if (!core::WriteFileAtomically(csv, Bytes(StatementCsv(statement)))) return CannotWrite(csv);
  if (!core::WriteFileAtomically(html, Bytes(StatementHtml(statement, heading)))) {
    // Half a statement would pass for a whole one.
    std::filesystem::remove(csv, ec);
    return CannotWrite(html);
  }
  return {};
}

std::string WriteStatementFile(const std::filesystem::path& file, const Statement& statement,
                               const StatementHeading& heading) {
  const std::string text = IsCsvName(file) ? StatementCsv(statement) : StatementHtml(statement, heading);
  return core::WriteFileAtomically(file, Bytes(text)) ? std::string() : CannotWrite(file);
}

}  // namespace fw::report
