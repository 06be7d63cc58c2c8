/*
 * Runs one transaction at a time for an order dialog and brings its outcome back to the controls.
 * Begin stores the transaction in last_, disables the buttons and starts the worker; the report
 * comes to OnReport, which splits it into OnFinished and OnRequote. Those read last_ to learn what
 * was answered, and an accepted requote sends the same last_ again with its new price. Requested
 * prices are handed to the subclass first and then counted down in the caption by OnTick.
 * Subclasses supply the button states through RestoreControls, OnPricesArrived and
 * OnCountdownExpired.
 */
#include "ui/trade/OrderDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <variant>

#include "core/Journal.h"
#include "core/Notify.h"
#include "core/SoundTable.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/MessageBox.h"
#include "ui/base/QueuedCall.h"
#include "ui/trade/RequoteDialog.h"

namespace fw::ui {

// "1", "1." and ".5" pass; ".", "1.234", "-1" and "1e2" do not. `volume` is written only once the
// form and the range are accepted.
bool ParseLots(const QString& text, int32_t& volume) {
  // Exponents, signs and a third decimal are refused rather than rounded: what is sent must be
  // what the user sees.
  static const QRegularExpression form(QStringLiteral("^\\s*(\\d+(\\.\\d{0,2})?|\\.\\d{1,2})\\s*$"));
  if (!form.match(text).hasMatch()) return false;
  const double lots = text.trimmed().toDouble();
  // Checked before the conversion, because a double too large for int32_t has no defined result.
  // 21474836.47 lots would give 2147483647.5 and are refused. Written as a negated "less than", so
  // that infinity and NaN fail too.
  if (!(lots * 100.0 + 0.5 < double(INT32_MAX))) return false;
  volume = session::LotsToVolume(lots);
  // "0.00" has the right form but gives volume 0, which is refused here.
  return volume > 0;
}

bool ParsePrice(const QString& text, double& price) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    price = 0;
    return true;
  }
  bool ok = false;
  price = t.toDouble(&ok);
  return ok && std::isfinite(price) && price >= 0;
}

// Digits outside 0 to 8 are brought to the nearer limit: 1.5 with 4 digits gives "1.5000", and 12
// digits are treated as 8.
QString PriceText(double price, int digits) { return QString::number(price, 'f', std::clamp(digits, 0, 8)); }

// The sound table is held by reference and must outlive the dialog, while the timing is a copy.
OrderDialog::OrderDialog(const QString& caption, int countdownId, bool notifyHistory, const TerminalContext& context,
                         QWidget* parent)
    : FullScreenDialog(caption, kDialogFullScreen | kDialogLowerInput, parent),
      sounds_(context.sounds),
      timing_(context.orderTiming),
      caption_(caption),
      countdownId_(countdownId) {
  countdown_.setObjectName(QStringLiteral("timer%1").arg(countdownId));
  connect(&countdown_, &QTimer::timeout, this, &OrderDialog::OnTick);
  worker_ = std::make_unique<session::TradeWorker>(
      context.settings, QueuedCall<link::Result>(this, [this](link::Result result) { OnReport(result); }),
      notifyHistory ? context.notices.get() : nullptr);
}

OrderDialog::~OrderDialog() {
  countdown_.stop();
  // Wakes a blocked connect or receive at once, so closing never waits for the socket time-out.
  worker_->Stop();
}

void OrderDialog::SetCaption(const QString& text) {
  if (TitleControl()) TitleControl()->setText(text);
}

// Null clears the mark from all buttons, so no button is the default.
void OrderDialog::MakeDefault(QPushButton* button) {
  for (QPushButton* b : findChildren<QPushButton*>()) b->setDefault(b == button);
}

QPushButton* OrderDialog::ActionButton(const QString& text, const char* name) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::fromLatin1(name));
  QFont bold = b->font();
  bold.setBold(true);
  b->setFont(bold);
  // Buttons in a dialog are auto-default unless told otherwise, and a focused one would take the
  // default mark from the button MakeDefault chose.
  b->setAutoDefault(false);
  return b;
}

QLabel* OrderDialog::GroupTitle(const QString& text) {
  auto* l = new QLabel(text, this);
  QFont bold = l->font();
  bold.setBold(true);
  l->setFont(bold);
  return l;
}

QLineEdit* OrderDialog::Edit(const char* name) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

QLineEdit* OrderDialog::ReadOnlyField(const char* name) {
  QLineEdit* e = Edit(name);
  e->setReadOnly(true);
  e->setFrame(false);
  e->setFocusPolicy(Qt::NoFocus);
  PaintOnDialogBackground(e);
  return e;
}

// last_ is set before the worker starts, as the handlers of its report depend on it. The running
// check comes before all changes, so a second click cannot replace the transaction under way.
bool OrderDialog::Begin(const session::TradeTransaction& t, const QString& status,
                        std::initializer_list<QPushButton*> busy) {
  if (worker_->Running()) return false;
  SetCaption(status);
  for (QPushButton* b : busy) b->setEnabled(false);
  last_ = t;
  if (worker_->Begin(t)) return true;
  if (std::holds_alternative<link::OpenOrderRequest>(t)) core::Log(core::Error, "Cannot begin thread for SendOrder");
  RestoreCaption();
  RestoreControls();
  return false;
}

// The running check comes first, so a click while busy does not even beep.
void OrderDialog::RequestPrices(const QString& lots, const QString& status, std::initializer_list<QPushButton*> busy) {
  if (worker_->Running()) return;
  link::PricesRequest t{symbol_, 0};
  if (!ParseLots(lots, t.volume)) {
    Beep();
    return;
  }
  Begin(t, status, busy);
}

void OrderDialog::StartCountdown() {
  countdownStart_ = timing_.Now();
  countdown_.start(timing_.tickMs);
  // Shows the first number at once instead of after one timer interval.
  OnTick();
}

void OrderDialog::StopCountdown() {
  countdown_.stop();
  countdownStart_ = 0;
}

void OrderDialog::OnTick() {
  if (countdownStart_ == 0) {
    countdown_.stop();
    return;
  }
  const int64_t now = timing_.Now();
  // With a start at 100 the caption shows 5 at 100 and 0 at 105; at 106 the prices expire. The
  // number comes from the clock, not from counted ticks, so late ticks do not lengthen the time.
  if (now - countdownStart_ < 6) {
    setUpdatesEnabled(false);
    SetCaption(QStringLiteral("%1...%2").arg(caption_).arg(countdownStart_ - now + 5));
    setUpdatesEnabled(true);
    return;
  }
  RestoreCaption();
  // Stopped before the subclass is told, so CountingDown() is already false in its handler.
  StopCountdown();
  OnCountdownExpired();
  sounds_.PlaySoundEvent(core::SoundTimeout);
}

void OrderDialog::OnReport(link::Result result) {
  // The thread is joined before its prices are read and before another transaction can begin.
  worker_->Join();
  if (result == link::Result::Requote) OnRequote();
  else OnFinished(result);
}

// Answered prices keep the dialog open, any other success closes it, and an error leaves it open
// with its controls restored. Result::Requote also gets here, as an error, when OnRequote finds
// the new prices unusable.
void OrderDialog::OnFinished(link::Result result) {
  if (result == link::Result::Ok && std::holds_alternative<link::PricesRequest>(last_)) {
    OnPricesArrived(worker_->RequestedPrices());
    StartCountdown();
    sounds_.PlaySoundEvent(core::SoundOk);
    return;
  }
  if (result == link::Result::Ok) {
    sounds_.PlaySoundEvent(core::SoundOk);
    // Taken before closing, because the note belongs to the window that stays.
    QWidget* owner = parentWidget();
    close();
    // An order placed, closed or deleted shows in the Trade tab; new stops do not.
    if (const auto* modify = std::get_if<link::ModifyOrderRequest>(&last_))
      ShowNote(owner, QStringLiteral("Order #%1 modified.").arg(modify->ticket), caption_);
    return;
  }
  sounds_.PlaySoundEvent(core::SoundTimeout);
  ShowMessage(this, QString::fromStdString(session::TradeErrorMessage(result)), QStringLiteral("Error"),
              QMessageBox::Critical);
  RestoreCaption();
  RestoreControls();
}

void OrderDialog::OnRequote() {
  const link::Requote prices = worker_->RequotePrices();
  if (!session::RequoteUsable(prices, executionMode_)) {
    OnFinished(link::Result::Requote);
    return;
  }
  const double price = session::RequotePrice(prices, RequoteType(), inverted_, RequoteCloses());
  // The new price goes into last_, so the question shown and the order sent on "Ok" use the same
  // number. Other kinds of transaction are sent again unchanged.
  if (auto* closing = std::get_if<link::CloseOrderRequest>(&last_)) closing->price = price;
  else if (auto* open = std::get_if<link::OpenOrderRequest>(&last_)) open->order.SetPrice(price);
  sounds_.PlaySoundEvent(core::SoundTimeout);
  delete requote_.data();
  requote_ = new RequoteDialog(last_, prices, digits_, timing_.requoteMs, this);
  // finished covers Ok, Cancel and the time-out alike. open() returns at once, so the answer
  // arrives later through this connection.
  connect(requote_, &QDialog::finished, this, [this](int r) { OnRequoteAnswered(r == QDialog::Accepted); });
  requote_->setAttribute(Qt::WA_DeleteOnClose);
  requote_->open();
}

// Accepting sends last_ itself, not the fields read anew. The status caption and the disabled
// buttons from the first Begin still hold, so they are restored only when the requote is declined
// or no thread starts.
void OrderDialog::OnRequoteAnswered(bool accepted) {
  if (!accepted) {
    RestoreCaption();
    RestoreControls();
    return;
  }
  if (worker_->Running()) return;
  if (!worker_->Begin(last_)) {
    core::Log(core::Error, "Cannot begin thread for RequotePrices");
    RestoreCaption();
    RestoreControls();
  }
}

void OrderDialog::customEvent(QEvent* event) {
  if (event->type() == InternalEvent::Type() && static_cast<InternalEvent*>(event)->code() == core::NotifyQuotes)
    OnQuotes();
  FullScreenDialog::customEvent(event);
}

void OrderDialog::closeEvent(QCloseEvent* event) {
  // Ended here so that a closed dialog does not expire later with a sound.
  StopCountdown();
  FullScreenDialog::closeEvent(event);
}

}  // namespace fw::ui
