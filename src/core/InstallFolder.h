// The installation folder: every data file of the terminal lives below it.
// Set once at start-up (from the program's own path) or by a test, before any thread starts.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace fw::core {

const std::filesystem::path& InstallFolder();
// Also points the shipped folder at the same place, as in a portable copy.
void SetInstallFolder(const std::filesystem::path& folder);

// Where files that come with the program (sounds) are read from: the program's own folder, even
// when the data lives elsewhere. Set after SetInstallFolder when the two differ.
const std::filesystem::path& ShippedFolder();
void SetShippedFolder(const std::filesystem::path& folder);

// The folder that holds the running program file.
std::filesystem::path ProgramFolder();

// Whether this process may create files in the folder (an existing folder only).
bool IsWritableFolder(const std::filesystem::path& folder);

struct DataFolderInputs {
  std::filesystem::path programFolder;
  std::filesystem::path explicitFolder;  // --data DIR; empty when not given
  std::string xdgDataHome;               // $XDG_DATA_HOME; empty when unset
  std::string home;                      // $HOME; empty when unset
  std::function<bool(const std::filesystem::path&)> writable = IsWritableFolder;
};

// The data folder: the explicit one when given; else the program's folder when writable (a
// portable copy); else $XDG_DATA_HOME/Fernwright, or ~/.local/share/Fernwright when that variable
// is unset or not absolute. Empty when none can be named (no usable variable at all).
std::filesystem::path ChooseDataFolder(const DataFolderInputs& in);

// Creates the install folder (with its parents) and profiles, profiles/default, bases, sounds,
// logs and mailbox below it where missing. Failures are ignored here: a folder that cannot be
// created shows up later as failing file operations.
void CreateDataFolders();

std::filesystem::path ProfilesFolder();
std::filesystem::path BasesFolder();
std::filesystem::path SoundsFolder();  // below the shipped folder
std::filesystem::path LogsFolder();
std::filesystem::path MailboxFolder();

}  // namespace fw::core
