// The installation folder: every data file of the terminal lives below it.
// Set once at start-up (from the program's own path) or by a test, before any thread starts.
#pragma once

#include <filesystem>

namespace fw::core {

const std::filesystem::path& InstallFolder();
void SetInstallFolder(const std::filesystem::path& folder);

// The folder that holds the running program file.
std::filesystem::path ProgramFolder();

// Creates the install folder and profiles, profiles/default, bases, sounds, logs and mailbox
// below it where missing. Failures are ignored: they show up later as failing file operations.
void CreateDataFolders();

std::filesystem::path ProfilesFolder();
std::filesystem::path BasesFolder();
std::filesystem::path SoundsFolder();
std::filesystem::path LogsFolder();
std::filesystem::path MailboxFolder();

}  // namespace fw::core
