/*
 * Lets the user edit the server, login, password and keep-data flag held in the shared settings.
 * The constructor fills both drop-downs from the accounts list and then preselects what the
 * settings hold; choosing a login afterwards brings in that account's password and server. Nothing
 * is written before accept(), which turns the widgets' text back into plain values and stores them
 * in one update, so Cancel leaves the settings as they were.
 */
#include "ui/dialogs/OptionsDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <cstdlib>

#include "core/ServerSettings.h"
#include "ui/base/MessageBox.h"
#include "ui/base/UiText.h"

namespace fw::ui {

void ParseServerText(const QString& text, std::string& host, int32_t& port) {
  const std::string bytes = ToAnsi(text);
  const size_t colon = bytes.find(':');
  // Only the first colon counts: "demo.host:443" gives port 443, and "demo.host" gives 1950.
  port = colon == std::string::npos ? 1950 : int32_t(std::strtol(bytes.c_str() + colon + 1, nullptr, 10));
  // Without a colon, find() returned npos, the largest size_t, so the minimum is 62 and the text
  // up to that length is the host.
  host = bytes.substr(0, std::min<size_t>(colon, 62));
}

namespace {
// The match is exact, case included. A value that is in no row is shown as edit text instead,
// which needs an editable combo box.
void SelectText(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (i >= 0) combo->setCurrentIndex(i);
  else combo->setEditText(text);
}
}  // namespace

OptionsDialog::OptionsDialog(core::AccountsList& accounts, core::SharedServerSettings& settings, QWidget* parent)
    : FullScreenDialog(QStringLiteral("Options"), kDialogFullScreen, parent), accounts_(accounts), settings_(settings) {
  setObjectName(QStringLiteral("optionsDialog"));
  auto* serverBox = new QGroupBox(QStringLiteral("Server"), this);
  auto* serverForm = new QFormLayout(serverBox);
  server_ = new QComboBox(this);
  server_->setObjectName(QStringLiteral("server"));
  server_->setEditable(true);
  serverForm->addRow(QStringLiteral("Server:"), server_);
  auto* accountBox = new QGroupBox(QStringLiteral("Account"), this);
  auto* accountForm = new QFormLayout(accountBox);
  login_ = new QComboBox(this);
  login_->setObjectName(QStringLiteral("login"));
  login_->setEditable(true);
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("password"));
  password_->setEchoMode(QLineEdit::Password);
  password_->setMaxLength(15);
  keep_ = new QCheckBox(QStringLiteral("Keep personal data"), this);
  keep_->setObjectName(QStringLiteral("keepPersonalData"));
  accountForm->addRow(QStringLiteral("Login:"), login_);
  accountForm->addRow(QStringLiteral("Password:"), password_);
  accountForm->addRow(keep_);
  Body()->addWidget(serverBox);
  Body()->addWidget(accountBox);
  Body()->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Body()->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &OptionsDialog::reject);
  // activated follows the user's choice only, so the selections made below do not run
  // OnLoginChosen and replace the stored password.
  connect(login_, &QComboBox::activated, this, &OptionsDialog::OnLoginChosen);

  core::AccountEntry entry;
  for (int i = 0; accounts_.AccountAt(i, entry); ++i) {
    login_->addItem(QString::number(entry.number));
    const QString serverText = FromAnsi(entry.server);
    // Accounts that share a server add it once.
    if (server_->findText(serverText, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) server_->addItem(serverText);
  }
  // Guarantees at least one server row, which setCurrentIndex(0) below relies on.
  if (server_->count() == 0) {
    const core::ServerAddress d = core::DefaultServer();
    server_->addItem(QStringLiteral("%1:%2").arg(FromAnsi(d.host)).arg(d.port));
  }
  const core::ServerSettings s = settings_.Get();
  // Account 0 stands for no stored login: the first known account is offered, or none (-1) when
  // the list is empty.
  if (s.Account() == 0) {
    login_->setCurrentIndex(login_->count() > 0 ? 0 : -1);
    server_->setCurrentIndex(0);
  } else {
    SelectText(login_, QString::number(s.Account()));
    password_->setText(FromAnsi(s.Password()));
    SelectText(server_, QStringLiteral("%1:%2").arg(FromAnsi(s.Host())).arg(s.Port()));
  }
  keep_->setChecked(s.KeepPersonalData() != 0);
}

void OptionsDialog::OnLoginChosen() {
  const QString text = login_->currentText();
  if (text.isEmpty()) return;
  core::AccountEntry entry;
  // A login that is not in the accounts list leaves the password and server fields untouched.
  if (!accounts_.AccountByNumber(text.toInt(), entry)) return;
  password_->setText(FromAnsi(entry.password));
  SelectText(server_, FromAnsi(entry.server));
}

void OptionsDialog::accept() {
  const QString serverText = server_->currentText().left(100);
  // Returning before QDialog::accept() keeps the dialog open with the other fields intact.
  if (serverText.isEmpty()) {
    ShowMessage(this, QStringLiteral("Enter server to connect."), QStringLiteral("Fernwright"), QMessageBox::Warning);
    return;
  }
  std::string host;
  int32_t port = 0;
  ParseServerText(serverText, host, port);
  // strtol gives 0 for empty or non-numeric text, the value the constructor takes as no stored
  // login.
  const int32_t account = int32_t(std::strtol(ToAnsi(login_->currentText().left(20)).c_str(), nullptr, 10));
  const std::string password = ToAnsi(password_->text().left(15));
  const int32_t keep = keep_->isChecked() ? 1 : 0;
  settings_.Update([&](core::ServerSettings& s) {
    s.SetHost(host);
    s.SetPort(port);
    s.SetAccount(account);
    s.SetPassword(password);
    s.SetKeepPersonalData(keep);
  });
  QDialog::accept();
}

}  // namespace fw::ui
