// Feeds arbitrary bytes to the indicator alerts reader, from memory and from a file: what reads
// writes back to the same bytes and makes its indicator without harm; what is refused gives nothing.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "drawings/IndicatorAlert.h"
#include "drawings/IndicatorAlertsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fw::drawings;
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fw_fuzz_indicator_alerts." + std::to_string(getpid()) + ".dat");
  const IndicatorAlertsRead read = ReadIndicatorAlerts({data, size});
  if (read.Ok()) {
    if (!IndicatorAlertsProblem(read.alerts).empty()) __builtin_trap();
    const std::vector<uint8_t> again = IndicatorAlertsBytes(read.alerts);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
    // The parameters are read by the indicator's own profile reader, over a few bars.
    static const std::vector<fw::core::Bar> bars = [] {
      std::vector<fw::core::Bar> b;
      for (int i = 0; i < 60; ++i)
        b.push_back(fw::core::MakeBar(1'700'000'000 + i * 3600, 1.1 + 0.001 * (i % 7), 1.09, 1.12, 1.1, 1));
      return b;
    }();
    for (const IndicatorAlertDef& def : read.alerts) {
      IndicatorAlert alert(def);
      alert.Update(bars, 5);
      alert.Update(bars, 5);
    }
  } else if (!read.alerts.empty()) {
    __builtin_trap();
  }
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (size <= dia_layout::kMaxSize && LoadIndicatorAlerts(file).problem != read.problem) __builtin_trap();
  return 0;
}
