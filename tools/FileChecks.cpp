/*
 * Runs a reader's problem function over a data file, only if it exists, and turns the result into
 * a message and exit code.
 */
#include "FileChecks.h"

#include <cstdio>
#include <system_error>

namespace fw::tool {

FileCheck CheckFile(const std::filesystem::path& file, ProblemFn problem) {
  std::error_code ec;
  FileCheck check;
  // With the error code passed in, a failed lookup counts as absent instead of throwing.
  check.present = std::filesystem::exists(file, ec);
  if (check.present) check.problem = problem(file);
  return check;
}

int ExitFor(const std::string& name, const FileCheck& check) {
  if (!check.Damaged()) return 0;
  std::fprintf(stderr, "%s: %s\n", name.c_str(), check.problem.c_str());
  return 1;
}

}  // namespace fw::tool
