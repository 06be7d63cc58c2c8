// Feeds arbitrary bytes to the line alerts reader, from memory and from a file: what reads writes
// back to the same bytes, and what is refused gives nothing.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "drawings/LineAlertsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fw::drawings;
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fw_fuzz_line_alerts." + std::to_string(getpid()) + ".dat");
  const LineAlertsRead read = ReadLineAlerts({data, size});
  if (read.Ok()) {
    if (!LineAlertsProblem(read.alerts).empty()) __builtin_trap();
    const std::vector<uint8_t> again = LineAlertsBytes(read.alerts);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  } else if (!read.alerts.empty()) {
    __builtin_trap();
  }
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (size <= dla_layout::kMaxSize && LoadLineAlerts(file).problem != read.problem) __builtin_trap();
  return 0;
}
