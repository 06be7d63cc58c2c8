// fernwright-tool: inspects and converts the terminal's data files.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>

#include "Tool.h"

namespace fw::tool {
namespace {
// Keeps a map from command name to usage text and function, filled by registrars before main
// starts. main looks up the first argument, passes on the rest and returns the command's result.
struct Command {
  const char* usage;
  CommandFn fn;
};
// Built on first call, so registrars in other files can use it whatever order static objects are
// initialised in.
std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}
}  // namespace

CommandRegistrar::CommandRegistrar(const char* name, const char* usage, CommandFn fn) {
  Commands()[name] = {usage, fn};
}

std::string ReadAllStdin() {
  std::ios::sync_with_stdio(false);
  std::cin >> std::noskipws;
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

}  // namespace fw::tool

int main(int argc, char** argv) {
  using namespace fw::tool;
  if (argc < 2 || !Commands().count(argv[1])) {
    std::fprintf(stderr, "usage: fernwright-tool COMMAND [ARGS]\ncommands:\n");
    for (const auto& [name, cmd] : Commands()) std::fprintf(stderr, "  %s %s\n", name.c_str(), cmd.usage);
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  return Commands()[argv[1]].fn(args);
}
