/*
 * Creates the data folders at start and tests that the program can write there, telling the user
 * which folder failed.
 */
#include "ui/dialogs/DataFolderCheck.h"

#include "core/InstallFolder.h"
#include "ui/base/MessageBox.h"

namespace fw::ui {

// An empty path has no name to show, so the text gives the reason in its place.
QString DataFolderProblemText(const std::filesystem::path& folder) {
  const QString name = folder.empty() ? QStringLiteral("(no folder: neither XDG_DATA_HOME nor HOME is set)")
                                      : QString::fromStdString(folder.string());
  return QStringLiteral(
             "Fernwright cannot write its data folder:\n\n%1\n\n"
             "Start it with --data DIR to choose another folder.")
      .arg(name);
}

bool PrepareDataFolder(QWidget* parent) {
  const auto& folder = core::InstallFolder();
  // Creation comes before the test, so that a first start has a folder to probe.
  if (!folder.empty()) core::CreateDataFolders();
  if (!folder.empty() && core::IsWritableFolder(folder)) return true;
  ShowMessage(parent, DataFolderProblemText(folder), QStringLiteral("Fernwright"), QMessageBox::Critical);
  return false;
}

}  // namespace fw::ui
