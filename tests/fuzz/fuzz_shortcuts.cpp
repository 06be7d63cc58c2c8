// Feeds arbitrary bytes to the shortcuts.dat reader, from memory and from a file.
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Shortcuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fw_fuzz_shortcuts." + std::to_string(getpid()));
  const fw::core::ShortcutsRead read = fw::core::ReadShortcuts({data, size});
  if (read.Ok()) {
    // What reads is a set of bindings the writer takes, and its bytes are exactly the input.
    if (!fw::core::ShortcutsProblem(read.shortcuts).empty()) __builtin_trap();
    const std::vector<uint8_t> again = fw::core::ShortcutsBytes(read.shortcuts);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  } else if (!read.shortcuts.bindings.empty()) {
    __builtin_trap();
  }
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (fw::core::LoadShortcuts(file).problem != read.problem) __builtin_trap();
  return 0;
}
