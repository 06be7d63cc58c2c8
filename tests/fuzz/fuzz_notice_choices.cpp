// Feeds arbitrary bytes to the notifications.dat reader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/NoticeChoices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fw_fuzz_notice." + std::to_string(getpid()));
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::string problem;
  const fw::core::NoticeChoices choices = fw::core::LoadNoticeChoices(file, &problem);
  // A damaged file gives every kind on; a whole one gives what it holds.
  if (!problem.empty() && choices.kinds != fw::core::kAllNoticeKinds) __builtin_trap();
  (void)fw::core::NoticeChoicesProblem(file);
  return 0;
}
