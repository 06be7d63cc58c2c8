/*
 * Keeps two process-wide paths, one for data and one for files that ship with the program, and
 * builds the named subfolders from them on each call. ChooseDataFolder only returns a candidate:
 * nothing changes until SetInstallFolder stores a path, and CreateDataFolders works on the stored
 * one. The paths have no lock, so they must be set before other threads read them.
 */
#include "core/InstallFolder.h"

#include <unistd.h>

#include <system_error>

namespace fw::core {
namespace {
std::filesystem::path g_folder = "/opt/fernwright";
std::filesystem::path g_shipped = "/opt/fernwright";
}  // namespace

const std::filesystem::path& InstallFolder() { return g_folder; }
void SetInstallFolder(const std::filesystem::path& folder) {
  g_folder = folder;
  g_shipped = folder;
}

const std::filesystem::path& ShippedFolder() { return g_shipped; }
void SetShippedFolder(const std::filesystem::path& folder) { g_shipped = folder; }

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable link the working directory stands in; if that fails too, the result is an
  // empty path.
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

// Making a file in a directory takes both write and search permission, hence W_OK together with
// X_OK.
bool IsWritableFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  // access() also sees a read-only mount, which the permission bits do not show.
  return std::filesystem::is_directory(folder, ec) && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::filesystem::path ChooseDataFolder(const DataFolderInputs& in) {
  if (!in.explicitFolder.empty()) return in.explicitFolder;
  // Calling an empty std::function would throw, so an unset check counts as "not writable".
  if (in.writable && in.writable(in.programFolder)) return in.programFolder;
  // A relative $XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
  std::filesystem::path base = in.xdgDataHome;
  if (base.empty() || !base.is_absolute()) {
    const std::filesystem::path home = in.home;
    if (home.empty() || !home.is_absolute()) return {};
    // With no XDG value and a home of /home/u the result is /home/u/.local/share/Fernwright.
    base = home / ".local" / "share";
  }
  return base / "Fernwright";
}

void CreateDataFolders() {
  const auto& root = InstallFolder();
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  // The order matters: create_directory makes one level only, so profiles has to come before
  // profiles/default. A folder that already exists is not an error.
  for (const auto& p : {root / "profiles", root / "profiles" / "default", root / "bases", root / "sounds",
                        root / "logs", root / "mailbox"}) {
    std::filesystem::create_directory(p, ec);
  }
}

std::filesystem::path ProfilesFolder() { return InstallFolder() / "profiles"; }
std::filesystem::path BasesFolder() { return InstallFolder() / "bases"; }
std::filesystem::path SoundsFolder() { return ShippedFolder() / "sounds"; }
std::filesystem::path LogsFolder() { return InstallFolder() / "logs"; }
std::filesystem::path MailboxFolder() { return InstallFolder() / "mailbox"; }

}  // namespace fw::core
