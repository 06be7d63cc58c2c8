/*
 * Changes the account password on the server and, only if that worked, in the shared settings. The
 * OK button stays disabled until the three fields pass UpdateOk; accept then hands copies of the
 * input to the worker, which connects, logs in and sends the request. Its result comes back to
 * OnFinished, which either closes the dialog or leaves it open for another try. The requested
 * password waits in request_ meanwhile.
 */
#include "ui/ChangePasswordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>

#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "link/ConnectionChannel.h"
#include "link/Requests.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

namespace fw::ui {

namespace {
QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setEchoMode(QLineEdit::Password);
  // The same limit of 15 is applied again in accept, so the two must be changed together.
  e->setMaxLength(15);
  return e;
}

// Connect, log in with the old password, send the new one: 0 changed, 17 no connection, the
// login's answer, or 2 when the change itself failed.
int ChangePasswordOn(link::ServerConnection& c, const core::ServerSettings& s, const std::string& oldPassword,
                     const std::string& newPassword) {
  // Starts from a closed connection, so the proxy set next applies to the new connect.
  c.Close();
  c.SetProxy(s.Proxy());
  if (!c.Connect(s.Host().c_str(), s.Port())) return 17;
  // This login is what checks the old password; a non-zero answer skips the change and is returned
  // as it is.
  int result = c.Login(s.Account(), oldPassword.c_str());
  if (result == 0) {
    // The channel works on the open connection and ends with this block, before Close.
    link::ConnectionChannel channel(c);
    if (!link::ChangePassword(channel, newPassword)) result = 2;
  }
  c.Close();
  return result;
}
}  // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent)
    : FullScreenDialog(QStringLiteral("Change Password"), kDialogFullScreen, parent) {
  setObjectName(QStringLiteral("changePasswordDialog"));
  const core::ServerSettings s = core::SharedServerSettings::Instance().Get();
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
  // One slot serves the three fields, so editing either new password after they matched disables
  // OK again.
  for (QLineEdit* e : {old_, new_, repeat_}) connect(e, &QLineEdit::textChanged, this, &ChangePasswordDialog::UpdateOk);
}

void ChangePasswordDialog::UpdateOk() {
  ok_->setEnabled(!old_->text().isEmpty() && !new_->text().isEmpty() && !repeat_->text().isEmpty() &&
                  new_->text() == repeat_->text());
}

void ChangePasswordDialog::accept() {
  const std::string oldPassword = ToAnsi(old_->text().left(15));
  // Kept in the member because OnFinished stores this password, not whatever the fields hold by
  // then.
  request_ = ToAnsi(new_->text().left(15));
  const core::ServerSettings s = core::SharedServerSettings::Instance().Get();
  const std::string newPassword = request_;
  // The body captures the settings and passwords by value and so never reads the dialog's widgets.
  // If the worker cannot start, the dialog only beeps and stays open.
  if (!worker_.Start(
          this, [s, oldPassword, newPassword](link::ServerConnection& c) { return ChangePasswordOn(c, s, oldPassword, newPassword); },
          [this](int result) { OnFinished(result); }))
    Beep();
}

void ChangePasswordDialog::OnFinished(int result) {
  // No connection (17), a refused login and a failed change (2) end in the same message. The
  // dialog stays open and the stored password is untouched.
  if (result != 0) {
    UpdateOk();
    core::PlaySoundEvent(core::SoundTimeout);
    ShowMessage(this, QStringLiteral("Error changing password.\n\nCheck old password."), QStringLiteral("Password"),
                QMessageBox::Critical);
    return;
  }
  // The base class is named because this class's own accept would start another change.
  QDialog::accept();
  auto& shared = core::SharedServerSettings::Instance();
  // Read afresh, not taken from the copy made in accept, so settings changed while the worker ran
  // are not overwritten.
  core::ServerSettings s = shared.Get();
  s.SetPassword(request_);
  shared.Set(s);
  core::PlaySoundEvent(core::SoundOk);
}

}  // namespace fw::ui
