/*
 * Shows the new prices and a question worded from the transaction, then returns accept or reject
 * to OrderDialog, which does the sending. The price in the question is read from the transaction,
 * so the caller must have put the new one there first. A single-shot timer started in the
 * constructor rejects the dialog when nobody answers.
 */
#include "ui/trade/RequoteDialog.h"

#include <QDialogButtonBox>
#include <variant>

#include "ui/trade/OrderDialog.h"

namespace fw::ui {

RequoteDialog::RequoteDialog(const session::TradeTransaction& t, const link::Requote& requote, int digits,
                             int timeoutMs, QWidget* parent)
    : FullScreenDialog(QStringLiteral("Requote"), kDialogFullScreen, parent) {
  setObjectName(QStringLiteral("requoteDialog"));
  prices_ = new QLabel(
      QStringLiteral("New prices: %1 / %2").arg(PriceText(requote.bid, digits), PriceText(requote.ask, digits)), this);
  prices_->setObjectName(QStringLiteral("prices"));
  QString message;
  if (const auto* close = std::get_if<link::CloseOrderRequest>(&t)) {
    message = QString::asprintf("Do you want to close order #%d at %s?", close->ticket,
                                qPrintable(PriceText(close->price, digits)));
  } else if (const auto* open = std::get_if<link::OpenOrderRequest>(&t)) {
    const link::OrderRequest& order = open->order;
    // Relies on buy types having even numbers and sell types odd ones, pending types included.
    // Volume is in hundredths of a lot, so 150 reads "1.50".
    message =
        QString::asprintf("Do you want to %s %.2lf %s at %s?", order.Type() % 2 == 0 ? "BUY" : "SELL",
                          order.Volume() / 100.0, order.Symbol().c_str(), qPrintable(PriceText(order.Price(), digits)));
  }
  message_ = new QLabel(message, this);
  message_->setObjectName(QStringLiteral("message"));
  message_->setWordWrap(true);
  Body()->addWidget(prices_);
  Body()->addWidget(message_);
  Body()->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  Body()->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  timeout_.setObjectName(QStringLiteral("timer180"));
  timeout_.setSingleShot(true);
  // The time-out takes the same path as Cancel, so the opener sees one kind of refusal and
  // restores its controls.
  connect(&timeout_, &QTimer::timeout, this, &QDialog::reject);
  timeout_.start(timeoutMs);
}

}  // namespace fw::ui
