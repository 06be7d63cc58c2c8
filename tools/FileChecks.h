// A data file as the program's own readers see it, for the show-* commands and verify.
#pragma once

#include <filesystem>
#include <string>

namespace fw::tool {

// Why a reader would not take a file whole; empty when it would.
using ProblemFn = std::string (*)(const std::filesystem::path& file);

struct FileCheck {
  bool present = false;
  std::string problem;  // empty for an absent file or one that reads whole
  bool Damaged() const { return present && !problem.empty(); }
};

// An absent file is no problem: a new installation has none of them.
FileCheck CheckFile(const std::filesystem::path& file, ProblemFn problem);

// For a damaged file, "<name>: <problem>" on standard error; returns the exit code (1 when
// damaged, otherwise 0).
int ExitFor(const std::string& name, const FileCheck& check);

}  // namespace fw::tool
