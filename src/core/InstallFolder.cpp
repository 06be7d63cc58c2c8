#include "core/InstallFolder.h"

#include <system_error>

namespace fw::core {
namespace {
std::filesystem::path g_folder = "/opt/fernwright";
}

const std::filesystem::path& InstallFolder() { return g_folder; }
void SetInstallFolder(const std::filesystem::path& folder) { g_folder = folder; }

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

void CreateDataFolders() {
  const auto& root = InstallFolder();
  for (const auto& p : {root, root / "profiles", root / "profiles" / "default", root / "bases",
                        root / "sounds", root / "logs", root / "mailbox"}) {
    std::error_code ec;
    std::filesystem::create_directory(p, ec);
  }
}

std::filesystem::path ProfilesFolder() { return InstallFolder() / "profiles"; }
std::filesystem::path BasesFolder() { return InstallFolder() / "bases"; }
std::filesystem::path SoundsFolder() { return InstallFolder() / "sounds"; }
std::filesystem::path LogsFolder() { return InstallFolder() / "logs"; }
std::filesystem::path MailboxFolder() { return InstallFolder() / "mailbox"; }

}  // namespace fw::core
