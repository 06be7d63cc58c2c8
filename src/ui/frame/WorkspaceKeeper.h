// The desktop layout's workspaces: the main window's geometry, docks, charts (each with its
// profile file beside the workspace), chart-area mode, Terminal tab and list columns, written at
// exit and read at start; named workspaces saved and opened from the File menu. The name of the
// workspace in use is kept in the framework's settings. UI thread only.
#pragma once

#include <QObject>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/Workspace.h"

namespace fw::ui {

class CMainFrame;
class GridListCtrl;

class WorkspaceKeeper : public QObject {
  Q_OBJECT
 public:
  // The workspace in use: the one the settings name when it is valid, else "default".
  explicit WorkspaceKeeper(CMainFrame& frame);

  const std::string& Name() const { return name_; }
  std::filesystem::path Folder() const { return core::WorkspaceFolder(name_); }

  // The frame's state now, as the file keeps it.
  core::Workspace Capture() const;
  // Opens the workspace's charts and lays the window out as it says.
  void Apply(const core::Workspace& workspace);

  // Start: applies the workspace in use. A missing file leaves the default layout; a damaged one
  // too, with a journal line. True when a workspace was applied.
  bool Restore();
  // Exit: writes the workspace in use (and its charts' profiles when they close).
  bool Save();
  // Saves the layout under `name` (the charts' profiles copied beside it) and uses it from now
  // on; false with the reason in `why` for a name that cannot be a folder or a failed write.
  bool SaveAs(const std::string& name, QString* why = nullptr);
  // Saves the workspace in use, closes its charts and applies `name`.
  bool Open(const std::string& name, QString* why = nullptr);

  // File → Save Workspace As... and Open Workspace...: small dialogs that call the two above.
  void SaveAsDialog();
  void OpenDialog();

 private:
  void Remember() const;
  // The lists whose columns the workspace keeps, by the names it keeps them under.
  std::vector<std::pair<std::string, GridListCtrl*>> Lists() const;
  // Removes chart profiles of the folder that no chart of `workspace` names.
  void RemoveUnused(const core::Workspace& workspace) const;

  CMainFrame& frame_;
  std::string name_;
};

}  // namespace fw::ui
