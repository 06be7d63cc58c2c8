// The transaction half shared by the order dialogs (New Order, Trade, Pending Order, Close
// Trade): one trade worker per dialog, the status caption and disabled buttons while it runs,
// the result or requote it reports, the error box, and the countdown of requested prices.
// UI thread only; the worker's report arrives as a queued call that a closed dialog never gets.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

#include "core/ServerSettings.h"
#include "session/TradeWorker.h"
#include "ui/base/TerminalContext.h"
#include "ui/widgets/FullScreenDialog.h"
#include "ui/trade/RequoteDialog.h"

namespace fw::ui {

// Lots as typed: digits with at most two decimals, above 0, small enough that lots x 100 fits
// the volume field. Gives the volume (lots x 100 + 0.5, truncated).
bool ParseLots(const QString& text, int32_t& volume);
// A price as typed: empty is 0; otherwise a finite number that is not negative.
bool ParsePrice(const QString& text, double& price);
// "%.*f" with the symbol's digits.
QString PriceText(double price, int digits);

class OrderDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  // `countdownId` names the countdown timer (152 New Order, 151 Close Trade); `notifyHistory`
  // for the dialogs whose transactions make the History tab reload.
  // The transactions use the context's settings; its sounds and timing pace the dialog.
  OrderDialog(const QString& caption, int countdownId, bool notifyHistory, const TerminalContext& context,
              QWidget* parent);
  ~OrderDialog() override;

  bool WorkerRunning() const { return worker_->Running(); }
  // The open Requote dialog, or null.
  RequoteDialog* Requote() const { return requote_; }

 protected:
  // Shows `status` and disables `busy`, then starts the transaction. False, with nothing
  // changed, while the worker still runs (the click is ignored); false with the controls
  // restored when no thread can be made.
  bool Begin(const session::TradeTransaction& t, const QString& status, std::initializer_list<QPushButton*> busy);
  // "Request": asks the price of symbol_ for the lots typed (a beep for lots that are refused),
  // with the rounded volume the order or close that follows sends.
  void RequestPrices(const QString& lots, const QString& status, std::initializer_list<QPushButton*> busy);
  void SetCaption(const QString& text);
  void RestoreCaption() { SetCaption(caption_); }
  void StartCountdown();
  void StopCountdown();
  bool CountingDown() const { return countdownStart_ != 0; }

  // A price request answered: show the prices and enable the buttons that use them (the countdown follows).
  virtual void OnPricesArrived(const link::Requote&) {}
  // After an error or a declined requote: the buttons as when idle.
  virtual void RestoreControls() = 0;
  // The countdown ran out: the requested prices can no longer be used.
  virtual void OnCountdownExpired() {}
  // Code 3: new prices.
  virtual void OnQuotes() {}
  // What a requote re-sends: the type whose price side counts, and whether it closes a position.
  virtual core::TradeType RequoteType() const = 0;
  virtual bool RequoteCloses() const = 0;
  // Makes a button the one Enter presses.
  void MakeDefault(QPushButton* button);
  // Controls built alike in every order dialog: bold buttons and group titles, edits, and
  // read-only fields drawn on the dialog's background.
  QPushButton* ActionButton(const QString& text, const char* name);
  QLabel* GroupTitle(const QString& text);
  QLineEdit* Edit(const char* name);
  QLineEdit* ReadOnlyField(const char* name);

  void customEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  // Set by the dialogs from the symbol (execution mode, inverted quotes) and the trade or symbol
  // (digits, name).
  core::ExecutionMode executionMode_ = core::ExecutionMode::Instant;
  int inverted_ = 0;
  int digits_ = 4;
  std::string symbol_;

 private:
  const core::SoundTable& sounds_;
  OrderDialogTiming timing_;
  void OnReport(link::Result result);
  void OnFinished(link::Result result);
  void OnRequote();
  void OnRequoteAnswered(bool accepted);
  void OnTick();

  const QString caption_;
  const int countdownId_;
  QTimer countdown_;
  int64_t countdownStart_ = 0;
  session::TradeTransaction last_;  // what the running or last worker sends
  QPointer<RequoteDialog> requote_;
  std::unique_ptr<session::TradeWorker> worker_;  // last member: stopped first
};

}  // namespace fw::ui
