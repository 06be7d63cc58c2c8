// A scratch install folder shared by all runs of one fuzz target, without a logs folder so that
// the journal writes nothing.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/InstallFolder.h"

namespace fw::fuzz {

inline const std::filesystem::path& FuzzFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fwfuzz.XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    std::filesystem::path p = pattern;
    for (const char* sub : {"profiles", "bases", "mailbox"}) std::filesystem::create_directory(p / sub);
    core::SetInstallFolder(p);
    return p;
  }();
  return folder;
}

}  // namespace fw::fuzz
