/*
 * Leads the user through two pages, the server and then the personal details, and has a worker
 * register a demo account with them. UpdateButtons derives the buttons from the page, the validity
 * of its input and whether the worker runs, so it has to follow a change to any of these.
 * Registering writes the server into the shared settings and the details into a record before the
 * worker starts. OnFinished then takes the worker's record, which carries the new account and
 * password, and stores both as the login. The details are also kept in the user's profile and fill
 * the second page the next time.
 */
#include "ui/dialogs/OpenDemoWizard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <cstdlib>

#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "link/ResultCodes.h"
#include "ui/base/MessageBox.h"
#include "ui/base/QueuedCall.h"
#include "ui/base/UiText.h"

namespace fw::ui {

QString BrokerageList() { return QStringLiteral("Fernwright Demo;127.0.0.1:1950\n"); }

namespace {

// One text field of the second page: its label, its key in the profile, its object name, and the
// limit, minimum and mode handed to HintEdit. The position in kFields matters, because fields_ and
// the targets in TransferPage2 are matched to it by index.
struct FieldSpec {
  const char* label;
  const char* key;
  const char* name;
  int limit;
  int minimum;
  HintEdit::Mode mode;
};
// name, country, state, city, zip, address, phone, e-mail
const std::array<FieldSpec, 8> kFields = {{
    {"Name:", "Name", "name", 64, 6, HintEdit::NoTriples},
    {"Country:", "Country", "country", 32, 2, HintEdit::NoTriples},
    {"State:", "State", "state", 32, 2, HintEdit::NoTriples},
    {"City:", "City", "city", 32, 2, HintEdit::NoTriples},
    {"Zip code:", "Zip", "zip", 16, 3, HintEdit::LengthOnly},
    {"Address:", "Address", "address", 48, 6, HintEdit::NoTriples},
    {"Phone:", "Phone", "phone", 32, 6, HintEdit::LengthOnly},
    {"E-mail:", "Email", "email", 32, 6, HintEdit::Email},
}};
// A deposit or leverage read from the profile is used only if it is in these lists.
const QStringList kDeposits = {"3000", "5000", "10000", "25000", "50000", "100000"};
const QStringList kLeverages = {"1:1", "1:10", "1:20", "1:25", "1:33", "1:50", "1:100", "1:200"};

// Returned by value although QSettings cannot be copied: the object is built directly in the
// caller's variable, so this must remain a plain return of a temporary.
QSettings Profile() { return QSettings(QStringLiteral("Brightmoor Software"), QStringLiteral("Fernwright")); }

}  // namespace

OpenDemoWizard::OpenDemoWizard(core::SharedServerSettings& settings, const core::SoundTable& sounds, QWidget* parent)
    : FullScreenDialog(QStringLiteral("Demo Account"), kDialogFullScreen, parent),
      settings_(settings),
      sounds_(sounds),
      worker_(settings, QueuedCall<link::Result>(this, [this](link::Result result) { OnFinished(result); })) {
  setObjectName(QStringLiteral("openDemoWizard"));
  pages_ = new QStackedWidget(this);
  Body()->addWidget(pages_);
  // Both pages are built before the buttons exist, so nothing in the builders may reach
  // UpdateButtons; they fill their widgets first and connect the signals afterwards.
  BuildPage1();
  BuildPage2();
  auto* row = new QHBoxLayout;
  back_ = new QPushButton(QStringLiteral("< Back"), this);
  back_->setObjectName(QStringLiteral("back"));
  next_ = new QPushButton(QStringLiteral("Next >"), this);
  next_->setObjectName(QStringLiteral("next"));
  next_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cancel"));
  row->addStretch();
  row->addWidget(back_);
  row->addWidget(next_);
  row->addWidget(cancel_);
  Body()->addLayout(row);
  connect(back_, &QPushButton::clicked, this, &OpenDemoWizard::OnBack);
  // One button serves both pages: on page 0 it goes on, on page 1 it registers.
  connect(next_, &QPushButton::clicked, this, [this] { page_ == 0 ? OnNext() : OnRegister(); });
  connect(cancel_, &QPushButton::clicked, this, &OpenDemoWizard::reject);
  UpdateButtons();
}

void OpenDemoWizard::BuildPage1() {
  auto* page = new QWidget(pages_);
  auto* layout = new QVBoxLayout(page);
  auto* text = new QLabel(QStringLiteral("Select one of brokerage companies where you want to open an account."), page);
  text->setWordWrap(true);
  layout->addWidget(text);
  companies_ = new QListWidget(page);
  companies_->setObjectName(QStringLiteral("companies"));
  layout->addWidget(companies_);
  servers_ = new QComboBox(page);
  servers_->setObjectName(QStringLiteral("servers"));
  servers_->setEditable(true);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Server:"), servers_);
  layout->addLayout(form);
  pages_->addWidget(page);

  // The text ends in a line break, so the split also gives an empty last piece; having no
  // semicolon, it is skipped. Company and server are added together, which gives them the same row
  // in both lists.
  for (const QString& line : BrokerageList().split(QLatin1Char('\n'))) {
    const int semi = line.indexOf(QLatin1Char(';'));
    if (semi < 0) continue;
    companies_->addItem(line.left(semi));
    servers_->addItem(line.mid(semi + 1));
  }
  const core::ServerSettings s = settings_.Get();
  int chosen = 0;
  if (!s.Host().empty()) {
    // The stored server is put in the form of the list's entries so that it can be compared as
    // text, with a port of 0 counting as 1950. Without an exact match the first row stays chosen.
    const QString stored = QStringLiteral("%1:%2").arg(FromAnsi(s.Host())).arg(s.Port() == 0 ? 1950 : s.Port());
    const int i = servers_->findText(stored, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0) chosen = i;
  }
  if (companies_->count() > 0) {
    companies_->setCurrentRow(chosen);
    servers_->setCurrentIndex(chosen);
    // Set by hand because the handlers that would do it are connected only below.
    page1Valid_ = true;
  }
  connect(companies_, &QListWidget::currentRowChanged, this, [this](int i) {
    if (i < 0) return;
    // The two lists drive each other. The comparison ends the round: a new company moves the
    // server list, whose handler finds the company already on that row and leaves it.
    if (servers_->currentIndex() != i) servers_->setCurrentIndex(i);
    page1Valid_ = true;
    UpdateButtons();
  });
  connect(servers_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i < 0) return;
    if (companies_->currentRow() != i) companies_->setCurrentRow(i);
    page1Valid_ = true;
    UpdateButtons();
  });
  connect(servers_, &QComboBox::editTextChanged, this, [this](const QString& t) {
    // A server typed by hand need not be in the list; any text that is not empty will do.
    page1Valid_ = !t.isEmpty();
    UpdateButtons();
  });
}

void OpenDemoWizard::BuildPage2() {
  auto* page = new QWidget(pages_);
  auto* form = new QFormLayout(page);
  QSettings profile = Profile();
  profile.beginGroup(QStringLiteral("Settings"));
  for (size_t i = 0; i < kFields.size(); ++i) {
    const FieldSpec& f = kFields[i];
    fields_[i] = new HintEdit(f.limit, f.minimum, f.mode, page);
    fields_[i]->setObjectName(QString::fromLatin1(f.name));
    // The text goes in before validityChanged is connected, since UpdateButtons would use buttons
    // that are not created yet.
    fields_[i]->setText(profile.value(QString::fromLatin1(f.key)).toString());
    form->addRow(QString::fromLatin1(f.label), fields_[i]);
    connect(fields_[i], &HintEdit::validityChanged, this, &OpenDemoWizard::UpdateButtons);
  }
  deposit_ = new QComboBox(page);
  deposit_->setObjectName(QStringLiteral("deposit"));
  deposit_->addItems(kDeposits);
  const QString deposit = profile.value(QStringLiteral("Deposit")).toString();
  // A first run, with nothing stored, or a stored value not on offer, such as "7000", gives 5000.
  deposit_->setCurrentText(kDeposits.contains(deposit) ? deposit : QStringLiteral("5000"));
  leverage_ = new QComboBox(page);
  leverage_->setObjectName(QStringLiteral("leverage"));
  leverage_->addItems(kLeverages);
  const QString leverage = profile.value(QStringLiteral("Leverage")).toString();
  leverage_->setCurrentText(kLeverages.contains(leverage) ? leverage : QStringLiteral("1:100"));
  form->addRow(QStringLiteral("Deposit:"), deposit_);
  form->addRow(QStringLiteral("Leverage:"), leverage_);
  news_ = new QCheckBox(QStringLiteral("I accept to subscribe to your news letters"), page);
  news_->setObjectName(QStringLiteral("newsLetters"));
  form->addRow(news_);
  connect(news_, &QCheckBox::clicked, this, &OpenDemoWizard::UpdateButtons);
  pages_->addWidget(page);
}

bool OpenDemoWizard::Page2Valid() const {
  // The box must be ticked before registering is possible, however complete the fields are.
  if (!news_->isChecked()) return false;
  for (const HintEdit* f : fields_)
    if (f->Invalid()) return false;
  return true;
}

void OpenDemoWizard::UpdateButtons() {
  // While an attempt runs, both Back and Register are off, so the page and its input stay put
  // until the result arrives; Cancel remains usable.
  const bool busy = worker_.Running();
  if (page_ == 0) {
    back_->hide();
    next_->setText(QStringLiteral("Next >"));
    next_->setEnabled(page1Valid_);
  } else {
    back_->show();
    back_->setEnabled(!busy);
    next_->setText(QStringLiteral("Register"));
    next_->setEnabled(!busy && Page2Valid());
  }
}

void OpenDemoWizard::OnNext() {
  if (page_ != 0 || !page1Valid_) return;
  page_ = 1;
  pages_->setCurrentIndex(1);
  // A field that was never typed in counts by its length from the start.
  for (HintEdit* f : fields_) f->Evaluate(false);
  UpdateButtons();
  fields_[0]->setFocus();
}

void OpenDemoWizard::OnBack() {
  if (page_ != 1) return;
  // Leaving the page saves what was typed, valid or not, so it is there again even if the wizard
  // is then cancelled.
  TransferPage2();
  page_ = 0;
  pages_->setCurrentIndex(0);
  UpdateButtons();
}

void OpenDemoWizard::TransferPage1() {
  std::string text = ToAnsi(servers_->currentText());
  int32_t port = 0;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    // Takes the number after the first colon: "host:2000" gives the host "host" and port 2000.
    // Text without a colon, or with no digits after it as in "host:abc", leaves 0, which becomes
    // 1950 below.
    port = int32_t(std::strtol(text.c_str() + colon + 1, nullptr, 10));
    text.resize(colon);
  }
  if (port == 0) port = 1950;
  settings_.Update([&](core::ServerSettings& s) {
    // Cuts the host to at most 63 characters.
    s.SetHost(text.substr(0, 63));
    s.SetPort(port);
  });
}

void OpenDemoWizard::TransferPage2() {
  QSettings profile = Profile();
  profile.beginGroup(QStringLiteral("Settings"));
  link::RegistrationDetails d;
  // Same order as kFields, so index 0 is the name and index 7 the e-mail in both. Reordering one
  // without the other would put values under the wrong heading in the record.
  std::array<std::string*, 8> targets = {&d.name, &d.country, &d.state, &d.city,
                                         &d.zip,  &d.address, &d.phone, &d.email};
  for (size_t i = 0; i < kFields.size(); ++i) {
    profile.setValue(QString::fromLatin1(kFields[i].key), fields_[i]->text());
    *targets[i] = ToAnsi(fields_[i]->text());
  }
  d.deposit = ToAnsi(deposit_->currentText());
  d.leverage = ToAnsi(leverage_->currentText());
  profile.setValue(QStringLiteral("Deposit"), deposit_->currentText());
  profile.setValue(QStringLiteral("Leverage"), leverage_->currentText());
  record_ = link::BuildRegistrationRecord(d);
}

void OpenDemoWizard::OnRegister() {
  if (page_ != 1) return;
  TransferPage1();
  TransferPage2();
  if (worker_.Running()) {
    worker_.Cancel();
    return;
  }
  TitleControl()->setText(QStringLiteral("Opening Demo Account..."));
  // The worker got the settings at construction and gets only the record here, so the server must
  // already be in the settings. UpdateButtons comes after, when Running can turn the buttons off.
  worker_.Begin(record_);
  UpdateButtons();
}

void OpenDemoWizard::OnFinished(link::Result result) {
  // A report already on its way when the attempt was cancelled.
  if (worker_.Cancelled()) return;
  TitleControl()->setText(QStringLiteral("Demo Account"));
  if (result != link::Result::Ok) {
    // The wizard stays on the second page with its input, and Register comes back for another try.
    UpdateButtons();
    sounds_.PlaySoundEvent(core::SoundTimeout);
    ShowMessage(this, QStringLiteral("Can not allocate an account!\n\nCheck your Internet connection."),
                QStringLiteral("Account"), QMessageBox::Critical);
    return;
  }
  // From here on record_ is the worker's copy; the account and password stored and shown below are
  // read from it.
  record_ = worker_.Record();
  QDialog::accept();
  settings_.Update([this](core::ServerSettings& s) {
    s.SetAccount(record_.Account());
    s.SetPassword(record_.Password());
  });
  sounds_.PlaySoundEvent(core::SoundOk);
  ShowMessage(this,
              QStringLiteral("Thank you for signing up!\n\nYour account parameters are as follows:\n\nName: %1\n"
                             "Account number: %2\nPassword: %3\n\nPlease keep these records in a safe place.")
                  .arg(FromAnsi(record_.Name()))
                  .arg(record_.Account())
                  .arg(FromAnsi(record_.Password())),
              QStringLiteral("Account"), QMessageBox::Information);
}

void OpenDemoWizard::reject() {
  // Cancelling before closing makes OnFinished drop a report that is still on its way, so a closed
  // wizard neither shows a message nor changes the stored account.
  if (worker_.Running()) worker_.Cancel();
  QDialog::reject();
}

}  // namespace fw::ui
