/*
 * Asks for the old password once and the new one twice, then has a worker change it on the server.
 * OK is enabled only while UpdateOk finds the fields complete and matching, and accept starts the
 * attempt without closing the dialog. The worker's result comes back to OnFinished, which either
 * leaves the dialog open for another try or closes it and stores the new password in the shared
 * settings.
 */
#include "ui/dialogs/ChangePasswordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>

#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "link/ResultCodes.h"
#include "ui/base/MessageBox.h"
#include "ui/base/QueuedCall.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {
QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setEchoMode(QLineEdit::Password);
  e->setMaxLength(15);
  return e;
}

}  // namespace

ChangePasswordDialog::ChangePasswordDialog(core::SharedServerSettings& settings, const core::SoundTable& sounds,
                                           QWidget* parent)
    : FullScreenDialog(QStringLiteral("Change Password"), kDialogFullScreen, parent),
      settings_(settings),
      sounds_(sounds),
      worker_(settings, QueuedCall<link::Result>(this, [this](link::Result result) { OnFinished(result); })) {
  setObjectName(QStringLiteral("changePasswordDialog"));
  const core::ServerSettings s = settings_.Get();
  auto* form = new QFormLayout;
  auto* server = new QLineEdit(QStringLiteral("%1:%2").arg(FromAnsi(s.Host())).arg(s.Port()), this);
  server->setObjectName(QStringLiteral("server"));
  server->setReadOnly(true);
  auto* login = new QLineEdit(QString::number(s.Account()), this);
  login->setObjectName(QStringLiteral("login"));
  login->setReadOnly(true);
  old_ = PasswordEdit(this, "oldPassword");
  new_ = PasswordEdit(this, "newPassword");
  repeat_ = PasswordEdit(this, "repeatPassword");
  form->addRow(QStringLiteral("Server:"), server);
  form->addRow(QStringLiteral("Login:"), login);
  form->addRow(QStringLiteral("Old Password:"), old_);
  form->addRow(QStringLiteral("New Password:"), new_);
  form->addRow(QStringLiteral("New Password:"), repeat_);
  Body()->addLayout(form);
  Body()->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setObjectName(QStringLiteral("ok"));
  ok_->setEnabled(false);
  Body()->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &ChangePasswordDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ChangePasswordDialog::reject);
  for (QLineEdit* e : {old_, new_, repeat_}) connect(e, &QLineEdit::textChanged, this, &ChangePasswordDialog::UpdateOk);
}

void ChangePasswordDialog::UpdateOk() {
  // Runs on each edit of the three fields. All must be filled and the two new entries equal, so
  // "abc1" against "abc" keeps OK off.
  ok_->setEnabled(!old_->text().isEmpty() && !new_->text().isEmpty() && !repeat_->text().isEmpty() &&
                  new_->text() == repeat_->text());
}

void ChangePasswordDialog::accept() {
  request_ = ToAnsi(new_->text().left(int(session::PasswordWorker::kPasswordLimit)));
  // When Begin returns false the beep is the only sign; otherwise the dialog stays open until
  // OnFinished.
  if (!worker_.Begin(ToAnsi(old_->text()), request_)) Beep();
}

void ChangePasswordDialog::OnFinished(link::Result result) {
  if (result != link::Result::Ok) {
    UpdateOk();
    sounds_.PlaySoundEvent(core::SoundTimeout);
    ShowMessage(this, QStringLiteral("Error changing password.\n\nCheck old password."), QStringLiteral("Password"),
                QMessageBox::Critical);
    return;
  }
  // The base version is called by name because this class's own accept would start another
  // attempt. The stored password changes only on this path, so a refused change leaves the
  // settings as they were.
  QDialog::accept();
  settings_.Update([this](core::ServerSettings& s) { s.SetPassword(request_); });
  sounds_.PlaySoundEvent(core::SoundOk);
  // The dialog has just closed, so the note is given its parent instead.
  ShowNote(parentWidget(), QStringLiteral("Password changed."), QStringLiteral("Password"));
}

}  // namespace fw::ui
