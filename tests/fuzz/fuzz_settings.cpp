// Feeds arbitrary bytes to the server.ini and accounts.ini loaders.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "core/AccountsList.h"
#include "core/ServerSettings.h"

// Puts the same bytes through both loaders by way of one file per process, which each run
// overwrites, and checks no result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fw_fuzz_settings." + std::to_string(getpid()));
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  auto settings = fw::core::LoadServerSettings(file);
  (void)settings.Password();
  (void)settings.Proxy();

  fw::core::AccountsList list;
  list.Load(file);
  fw::core::AccountEntry entry;
  // Only a false from AccountAt ends this walk, so the list must give one past its last entry.
  for (int i = 0; list.AccountAt(i, entry); ++i) {
  }
  return 0;
}
