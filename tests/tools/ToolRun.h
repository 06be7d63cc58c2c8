// Runs fernwright-tool as a program for the command tests: its exit status and what it printed
// (standard output and error together).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace fw::test {

struct ToolRun {
  int status;
  std::string out;
};

inline ToolRun RunTool(const std::string& args) {
  const std::string command = std::string(FW_TOOL_PATH) + " " + args + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {-1, ""};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

inline bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

}  // namespace fw::test
