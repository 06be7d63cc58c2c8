// The start-up check of the data folder: the tree is created, and a folder the program cannot
// write ends the start with a message that names it. UI thread only.
#pragma once

#include <QWidget>
#include <filesystem>

namespace fw::ui {

QString DataFolderProblemText(const std::filesystem::path& folder);

// Creates the data tree below core::InstallFolder(); false (after the message) when the folder is
// missing, unwritable or cannot be named at all (an empty path).
bool PrepareDataFolder(QWidget* parent = nullptr);

}  // namespace fw::ui
