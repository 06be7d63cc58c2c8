/*
 * Edits one alert on a full-screen form. The constructor copies the alert and fills the controls
 * from that copy, and accept() reads the controls back into a second copy, which replaces the
 * first only after its checks pass. Input that fails a check leaves the dialog open and the held
 * alert as it was. SoundNames() supplies the event choices, and selections in the condition and
 * timeout boxes travel as row numbers.
 */
#include "ui/dialogs/AlertDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "core/InstallFolder.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {

constexpr int kMaxInput = 100;
constexpr size_t kMaxSymbol = 7;
constexpr size_t kMaxEvent = 127;
constexpr int kDefaultDigits = 4;
constexpr int kMaxDigits = 8;

// The row number is stored as the alert's condition, so the row of "Time =" has to equal
// alerts::TimeEquals.
const char* const kConditions[] = {"Bid <", "Bid >", "Ask <", "Ask >", "Time ="};
// Stored by row number too: "3 min" is timeoutIndex 3.
const char* const kTimeouts[] = {"10 sec", "30 sec", "60 sec", "3 min", "5 min", "15 min", "30 min", "1 hour"};
// Suggestions only: the box is editable and the number in its text is what gets stored.
const char* const kLimits[] = {"1", "3", "5", "10", "50", "1000"};

QComboBox* Box(const char* name, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// The leading decimal integer of the text, as the C library reads it: blanks, a sign and digits;
// text without one gives 0, and a number out of range is held at the nearest end.
int LeadingInt(const QString& text) {
  // Reading stops at the first character that is no digit, so "07:30" gives 7.
  const QByteArray bytes = text.toLatin1();
  const long n = std::strtol(bytes.constData(), nullptr, 10);
  // Where long is wider than int, the clamp has to come before the narrowing cast.
  return int(std::clamp<long>(n, INT_MIN, INT_MAX));
}

}  // namespace

QStringList SoundNames() {
  QStringList names;
  std::error_code ec;
  // The error_code forms don't throw: a folder that can't be opened gives an empty list, and a
  // failed step ends the loop with the names found so far.
  for (std::filesystem::directory_iterator it(core::SoundsFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) || !alerts::IsWaveFileName(it->path().filename().string())) continue;
    names << FromAnsi(alerts::BareSoundName(it->path().filename().string()));
  }
  names.sort();
  return names;
}

AlertDialog::AlertDialog(const alerts::Alert& alert, market::SecuritiesDatabase& securities, QWidget* parent)
    : FullScreenDialog(QStringLiteral("Alert"), kDialogFullScreen, parent), alert_(alert) {
  setObjectName(QStringLiteral("alertDialog"));
  auto* form = new QFormLayout;
  Body()->addLayout(form);
  symbol_ = Box("symbol", this);
  condition_ = Box("condition", this);
  value_ = new QLineEdit(this);
  value_->setObjectName(QStringLiteral("value"));
  value_->setMaxLength(kMaxInput);
  event_ = Box("event", this);
  timeout_ = Box("timeout", this);
  limit_ = Box("limit", this);
  limit_->setEditable(true);
  limit_->lineEdit()->setMaxLength(kMaxInput);
  enabled_ = new QCheckBox(QStringLiteral("Enable"), this);
  enabled_->setObjectName(QStringLiteral("enable"));
  form->addRow(QStringLiteral("Symbol:"), symbol_);
  form->addRow(QStringLiteral("Condition:"), condition_);
  form->addRow(QStringLiteral("Value:"), value_);
  form->addRow(QStringLiteral("Event:"), event_);
  form->addRow(QStringLiteral("Timeout:"), timeout_);
  form->addRow(QStringLiteral("Limit:"), limit_);
  form->addRow(enabled_);

  const int count = securities.SymbolCount();
  // SymbolAt() takes a 16-bit position, hence the second bound. Positions that fail are skipped,
  // so a row may differ from its database position and the selection below goes by text.
  for (int i = 0; i < count && i <= INT16_MAX; ++i) {
    core::SymbolRecord s;
    if (securities.SymbolAt(int16_t(i), s)) symbol_->addItem(FromAnsi(s.Name()));
  }
  const int at = symbol_->findText(FromAnsi(alert_.symbol));
  // The min() gives row 0 when the box has rows and -1 when it is empty, which accept() refuses.
  symbol_->setCurrentIndex(alert_.symbol.empty() || at < 0 ? std::min(0, symbol_->count() - 1) : at);
  core::SymbolRecord known;
  const int digits = securities.FindSymbol(alert_.symbol, known) ? int(known.Digits()) : kDefaultDigits;

  // Rows go in before selections, because Qt selects row 0 when an empty box gets its first row.
  for (const char* c : kConditions) condition_->addItem(QString::fromLatin1(c));
  for (const char* t : kTimeouts) timeout_->addItem(QString::fromLatin1(t));
  for (const char* l : kLimits) limit_->addItem(QString::fromLatin1(l));
  enabled_->setChecked(alert_.enabled != 0);
  // An index out of range shows as no selection, which accept() stores as 0.
  condition_->setCurrentIndex(alert_.condition >= 0 && alert_.condition < alerts::kConditionCount ? alert_.condition
                                                                                                  : -1);
  timeout_->setCurrentIndex(
      alert_.timeoutIndex >= 0 && alert_.timeoutIndex < alerts::kTimeoutCount ? alert_.timeoutIndex : -1);
  value_->setText(alert_.condition == alerts::TimeEquals
                      ? QString::asprintf("%02d:%02d", alert_.hour, alert_.minute)
                      : QString::number(alert_.value, 'f', std::clamp(digits, 0, kMaxDigits)));
  limit_->setEditText(QString::number(alert_.limit));
  event_->addItems(SoundNames());
  // A sound no longer in the folder gives -1, and accept() then stores "alert".
  event_->setCurrentIndex(event_->findText(FromAnsi(alert_.event)));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  for (QPushButton* b : {buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel)})
    b->setFont(TitleControl()->font());
  Body()->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &AlertDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &AlertDialog::reject);
}

void AlertDialog::accept() {
  if (symbol_->currentIndex() < 0) return;
  alerts::Alert a = alert_;
  a.symbol = ToAnsi(symbol_->currentText()).substr(0, kMaxSymbol);
  a.condition = std::max(0, condition_->currentIndex());
  a.timeoutIndex = std::max(0, timeout_->currentIndex());
  a.enabled = enabled_->isChecked() ? 1 : 0;
  // An accepted edit restarts the alert's firing state, even if nothing else changed.
  a.lastFired = 0;
  a.counter = 0;
  a.event = event_->currentIndex() >= 0 ? ToAnsi(event_->currentText()).substr(0, kMaxEvent) : std::string("alert");
  const int limit = LeadingInt(limit_->currentText().left(kMaxInput));
  if (limit < 1) return;
  a.limit = limit;
  const QString value = value_->text().left(kMaxInput).trimmed();
  if (a.condition == alerts::TimeEquals) {
    const int colon = value.indexOf(QLatin1Char(':'));
    if (colon < 0) {
      value_->setText(QStringLiteral("hh:mm"));
      return;
    }
    a.hour = LeadingInt(value);
    a.minute = LeadingInt(value.mid(colon + 1));
  } else {
    bool ok = false;
    // Written as !(price > 0) so that NaN is refused too.
    const double price = value.toDouble(&ok);
    if (!ok || !(price > 0)) return;
    a.value = price;
  }
  // Stored before the base class accepts, so that whatever reacts to acceptance finds the new
  // alert.
  alert_ = a;
  FullScreenDialog::accept();
}

}  // namespace fw::ui
