/*
 * Handles the main frame's commands for options, the demo account wizard, the password change and
 * the about box. Commands arrive through the frame's command signal, and follow-up steps go back
 * through PostCommand. An incomplete login in the shared settings leads to the wizard, either from
 * StartupCheck or after the about box is accepted.
 */
#include "ui/CFernwrightCEApp.h"

#include <QLabel>
#include <ctime>

#include "core/ServerSettings.h"
#include "ui/ChangePasswordDialog.h"
#include "ui/FullScreenDialog.h"
#include "ui/HyperlinkStatic.h"
#include "ui/OpenDemoWizard.h"
#include "ui/OptionsDialog.h"
#include "ui/UiLink.h"
#include "ui/Version.h"

namespace fw::ui {

CFernwrightCEApp::CFernwrightCEApp(CMainFrame& frame, core::AccountsList& accounts)
    : QObject(&frame), frame_(frame), accounts_(accounts) {
  connect(&frame_, &CMainFrame::command, this, &CFernwrightCEApp::OnCommand);
}

bool CFernwrightCEApp::NeedsAccount() {
  const core::ServerSettings s = core::SharedServerSettings::Instance().Get();
  // Account 0 passes this test, while the password change below needs a number above 0.
  return s.Host().empty() || s.Account() < 0 || s.Password().empty();
}

void CFernwrightCEApp::SaveSettings() { core::SharedServerSettings::Instance().Save(std::time(nullptr)); }

void CFernwrightCEApp::StartupCheck() {
  if (NeedsAccount()) frame_.PostCommand(kCmdOpenDemo);
}

void CFernwrightCEApp::OnCommand(int id) {
  switch (id) {
    case kCmdOptions: {
      OptionsDialog dialog(accounts_, &frame_);
      if (dialog.exec() == QDialog::Accepted) {
        // Runs only when the dialog was accepted; a cancelled one neither reconnects nor saves.
        ReconnectNow();
        SaveSettings();
      }
      break;
    }
    case kCmdOpenDemo: {
      // Cleared before the wizard opens, even if it is then cancelled, so closing the about box
      // later does not bring the wizard up again.
      firstRun_ = false;
      OpenDemoWizard wizard(&frame_);
      if (wizard.exec() == QDialog::Accepted) ReconnectNow();
      break;
    }
    case kCmdChangePassword: {
      if (core::SharedServerSettings::Instance().Get().Account() <= 0) break;
      ChangePasswordDialog dialog(&frame_);
      dialog.exec();
      break;
    }
    case kCmdAbout: ShowAbout(); break;
    case kCmdFirstRunCheck:
      if (firstRun_ && NeedsAccount()) frame_.PostCommand(kCmdOpenDemo);
      break;
    default: break;
  }
}

void CFernwrightCEApp::ShowAbout() {
  // An about box that is already open is brought to the front, so there is never a second one.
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
  // The dialog is shown without exec, so its result comes through this signal. With box as the
  // context, the connection ends when the box is deleted, which WA_DeleteOnClose does on close.
  connect(box, &QDialog::accepted, box, [this, box] {
    frame_.PostCommand(kCmdFirstRunCheck);
    box->close();
  });
  about_ = box;
  box->show();
}

}  // namespace fw::ui
