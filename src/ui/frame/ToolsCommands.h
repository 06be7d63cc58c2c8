// The Tools menu's commands of the main window (Options, Notifications, Open Demo Account, Change
// Password, About), the first-run check and the first-run flag. UI thread only.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include "core/AccountsList.h"
#include "ui/frame/CMainFrame.h"

namespace fw::ui {

class ToolsCommands : public QObject {
  Q_OBJECT
 public:
  ToolsCommands(CMainFrame& frame, core::AccountsList& accounts);

  void OnCommand(int id);
  // After the main window shows: sends a user without a complete account to the wizard.
  void StartupCheck();
  bool FirstRun() const { return firstRun_; }
  // The open About box, if any.
  QDialog* AboutBox() const { return about_; }

  // Saves server.ini in the install folder (after Options OK).
  void SaveSettings();

 private:
  bool NeedsAccount() const;
  void ShowAbout();

  CMainFrame& frame_;
  core::AccountsList& accounts_;
  bool firstRun_ = true;
  QPointer<QDialog> about_;
};

}  // namespace fw::ui
