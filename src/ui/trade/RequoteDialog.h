// "Requote": offers the server's new prices for an order or a close; declined by itself when
// not answered within the requote time. UI thread only.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "session/TradeWorker.h"
#include "ui/widgets/FullScreenDialog.h"

namespace fw::ui {

class RequoteDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  // `t` is the re-sent transaction with its new price (an order, or a close with its ticket).
  RequoteDialog(const session::TradeTransaction& t, const link::Requote& requote, int digits, int timeoutMs,
                QWidget* parent);

  QString PricesText() const { return prices_->text(); }
  QString MessageText() const { return message_->text(); }

 private:
  QLabel* prices_;
  QLabel* message_;
  QTimer timeout_;
};

}  // namespace fw::ui
