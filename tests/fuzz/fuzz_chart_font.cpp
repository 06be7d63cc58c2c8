// Feeds arbitrary bytes to the chartfont.dat reader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "inds/ChartFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fw_fuzz_chart_font." + std::to_string(getpid()));
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::string problem;
  const int32_t font = fw::inds::LoadChartFontSize(file, &problem);
  // A damaged file follows the screen; a whole one gives a size in range or 0.
  if (!problem.empty() && font != fw::inds::kScreenChartFont) __builtin_trap();
  if (font != 0 && (font < fw::inds::kSmallestChartFont || font > fw::inds::kLargestChartFont)) __builtin_trap();
  (void)fw::inds::ChartFontProblem(file);
  return 0;
}
