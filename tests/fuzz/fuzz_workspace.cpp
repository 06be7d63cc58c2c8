// Feeds arbitrary bytes to the workspace.dat reader, from memory and from a file.
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fw_fuzz_workspace." + std::to_string(getpid()));
  const fw::core::WorkspaceRead read = fw::core::ReadWorkspace({data, size});
  if (read.Ok()) {
    // What reads is a workspace the writer takes, and its bytes are exactly the input.
    if (!fw::core::WorkspaceProblem(read.workspace).empty()) __builtin_trap();
    const std::vector<uint8_t> again = fw::core::WorkspaceBytes(read.workspace);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  } else if (!(read.workspace == fw::core::Workspace{})) {
    __builtin_trap();  // a refused file gives nothing of itself
  }
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (fw::core::LoadWorkspace(file).problem != read.problem) __builtin_trap();
  return 0;
}
