// fernwright-tool subcommands: each file registers its commands with FW_TOOL_COMMAND.
#pragma once

#include <string>
#include <vector>

namespace fw::tool {

// Returns the process exit code.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct CommandRegistrar {
  CommandRegistrar(const char* name, const char* usage, CommandFn fn);
};

// Standard input read whole, as bytes.
std::string ReadAllStdin();

}  // namespace fw::tool

#define FW_TOOL_CONCAT2(a, b) a##b
#define FW_TOOL_CONCAT(a, b) FW_TOOL_CONCAT2(a, b)
#define FW_TOOL_COMMAND(name, usage, fn) \
  static ::fw::tool::CommandRegistrar FW_TOOL_CONCAT(fwToolCommand, __LINE__)(name, usage, fn)
