/*
 * Creates a uniquely named folder per object and deletes it on destruction.
 */
#include "support/TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/InstallFolder.h"
#include "core/Journal.h"

namespace fw::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fwtest.XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With the error code a failed removal is not thrown out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

TempInstall::TempInstall() {
  core::SetInstallFolder(path());
  core::CreateDataFolders();
}

// Runs before ~TempDir, so the journal closes before the folder goes.
TempInstall::~TempInstall() { core::CloseJournalFile(); }

}  // namespace fw::test
