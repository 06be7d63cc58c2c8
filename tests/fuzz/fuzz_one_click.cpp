// Feeds arbitrary bytes to the one-click state reader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "inds/OneClickFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fw_fuzz_one_click." + std::to_string(getpid()));
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::string problem;
  const fw::inds::OneClickState state = fw::inds::LoadOneClick(file, &problem);
  // A damaged file gives the unarmed default; a whole one never arms without the notice.
  if (!problem.empty() && !(state == fw::inds::OneClickState{})) __builtin_trap();
  if (state.armed && !state.noticeAccepted) __builtin_trap();
  if (state.volume < 1 || state.volume > fw::inds::one_click_layout::kLargestVolume) __builtin_trap();
  (void)fw::inds::OneClickProblem(file);
  return 0;
}
