/*
 * Builds a question with two answers: take the server's new bid and ask, or refuse them. The
 * transaction decides the wording, a close being named by its ticket and an order by side, lots
 * and symbol. Cancel and the single-shot timer both end in reject(), so the caller gets the same
 * result for a refusal and for no answer in time.
 */
#include "ui/trade/RequoteDialog.h"

#include <QDialogButtonBox>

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
  if (t.kind == session::KindCloseOrder) {
    message =
        QString::asprintf("Do you want to close order #%d at %s?", t.ticket, qPrintable(PriceText(t.price, digits)));
  } else {
    // Side and lots are derived from the order: an even type code reads as BUY and an odd one as
    // SELL, and volume is held in hundredths, so type 1 with volume 150 gives "SELL 1.50".
    message = QString::asprintf("Do you want to %s %.2lf %s at %s?", t.order.Type() % 2 == 0 ? "BUY" : "SELL",
                                t.order.Volume() / 100.0, t.order.Symbol().c_str(),
                                qPrintable(PriceText(t.order.Price(), digits)));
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
  connect(&timeout_, &QTimer::timeout, this, &QDialog::reject);
  timeout_.start(timeoutMs);
}

}  // namespace fw::ui
