/*
 * Carries out the Tools commands that the main window signals, by running the matching dialog and
 * then restarting the link where the connection settings may have changed. The startup check and
 * the About box do not open the demo wizard themselves: they post a command to the frame. A flag
 * records whether the wizard command has been handled yet, and the first-run check posts the
 * wizard only while that flag is set and the account is incomplete.
 */
#include "ui/frame/ToolsCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <ctime>

#include "core/ServerSettings.h"
#include "ui/dialogs/ChangePasswordDialog.h"
#include "ui/widgets/FullScreenDialog.h"
#include "ui/widgets/HyperlinkStatic.h"
#include "ui/dialogs/OpenDemoWizard.h"
#include "ui/dialogs/NotificationsDialog.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/base/Version.h"

namespace fw::ui {

ToolsCommands::ToolsCommands(CMainFrame& frame, core::AccountsList& accounts)
    : QObject(&frame), frame_(frame), accounts_(accounts) {
  connect(&frame_, &CMainFrame::command, this, &ToolsCommands::OnCommand);
}

bool ToolsCommands::NeedsAccount() const {
  // Works on one local copy, so the three tests look at the same state of the settings.
  const core::ServerSettings s = frame_.Context().settings.Get();
  return s.Host().empty() || s.Account() < 0 || s.Password().empty();
}

void ToolsCommands::SaveSettings() { frame_.Context().settings.Save(std::time(nullptr)); }

void ToolsCommands::StartupCheck() {
  if (NeedsAccount()) frame_.PostCommand(kCmdOpenDemo);
}

// Ids without a case here are ignored, so the frame's signal may carry other commands too.
void ToolsCommands::OnCommand(int id) {
  switch (id) {
    case kCmdOptions: {
      OptionsDialog dialog(accounts_, frame_.Context().settings, &frame_);
      // Cancel leaves both the link and the settings file alone; the reconnect and the save belong
      // to OK.
      if (dialog.exec() == QDialog::Accepted) {
        frame_.Context().link.Reconnect();
        SaveSettings();
      }
      break;
    }
    case kCmdNotifications: {
      // The notifier is optional; without one the command does nothing.
      if (!frame_.Context().notifier) break;
      NotificationsDialog dialog(*frame_.Context().notifier, &frame_);
      dialog.exec();
      break;
    }
    case kCmdOpenDemo: {
      // Cleared before the wizard runs and whatever its result, so a user who cancels it is not
      // sent back by the first-run check.
      firstRun_ = false;
      OpenDemoWizard wizard(frame_.Context().settings, frame_.Context().sounds, &frame_);
      if (wizard.exec() == QDialog::Accepted) frame_.Context().link.Reconnect();
      break;
    }
    case kCmdChangePassword: {
      // A password can be changed only for an account number above 0.
      if (frame_.Context().settings.Get().Account() <= 0) break;
      ChangePasswordDialog dialog(frame_.Context().settings, frame_.Context().sounds, &frame_);
      dialog.exec();
      break;
    }
    case kCmdAbout: ShowAbout(); break;
    case kCmdFirstRunCheck:
      // Reached when About is confirmed: a user who has not yet met the wizard and lacks a host,
      // account or password is sent there now.
      if (firstRun_ && NeedsAccount()) frame_.PostCommand(kCmdOpenDemo);
      break;
    default: break;
  }
}

// Keeps at most one About box. The box deletes itself on closing, which turns the guarded pointer
// null, so the next call builds a new one; while it lives, it is only brought to the front.
void ToolsCommands::ShowAbout() {
  if (about_) {
    about_->raise();
    about_->activateWindow();
    return;
  }
  auto* box = new FullScreenDialog(QStringLiteral("About"), kDialogDone, &frame_);
  box->setObjectName(QStringLiteral("aboutBox"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->Body()->addWidget(new QLabel(QStringLiteral("Fernwright"), box));
  box->Body()->addWidget(new QLabel(QStringLiteral("version %1").arg(QLatin1String(ProgramVersion())), box));
  box->Body()->addWidget(new QLabel(QStringLiteral("Copyright Brightmoor Software. All rights reserved."), box));
  auto* link = new HyperlinkStatic(QStringLiteral("www.brightmoor-software.example"), QString(), box);
  link->setObjectName(QStringLiteral("aboutLink"));
  box->Body()->addWidget(link);
  // A machine without a browser: the address, selectable, with a button that copies it.
  connect(link, &HyperlinkStatic::openFailed, box, [box](const QString& address) {
    // The link can fail again on a second click; finding the field by its object name keeps the
    // row from being added twice.
    if (box->findChild<QLineEdit*>(QStringLiteral("aboutAddress"))) return;
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(address, box);
    field->setObjectName(QStringLiteral("aboutAddress"));
    field->setReadOnly(true);
    field->selectAll();
    auto* copy = new QPushButton(QStringLiteral("Copy"), box);
    copy->setObjectName(QStringLiteral("copyAddress"));
    // Keeps Enter from pressing Copy as the dialog's default button.
    copy->setAutoDefault(false);
    // The address is captured by value because the signal's reference is gone by the time the
    // button is clicked.
    connect(copy, &QPushButton::clicked, box, [address] { QGuiApplication::clipboard()->setText(address); });
    row->addWidget(field, 1);
    row->addWidget(copy);
    box->Body()->addLayout(row);
  });
  // Only confirming the box leads to the first-run check; dismissing it in another way does not
  // post it.
  connect(box, &QDialog::accepted, box, [this, box] {
    frame_.PostCommand(kCmdFirstRunCheck);
    box->close();
  });
  about_ = box;
  box->show();
}

}  // namespace fw::ui
