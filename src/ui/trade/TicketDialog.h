// The three dialogs of one open trade: "Trade" (modify the stops of a position, or go on to
// close it), "Pending Order" (modify or delete a pending order) and "Close Trade" (close all or
// part of a position, or close it by an opposite one). UI thread only.
#pragma once

#include <QComboBox>
#include <QLineEdit>

#include "core/Records.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TradeTable.h"
#include "ui/trade/OrderDialog.h"
#include "ui/widgets/PriceBox.h"

namespace fw::ui {

class TicketDialog : public OrderDialog {
  Q_OBJECT
 public:
  enum Kind { Trade = 149, PendingOrder = 150, CloseTrade = 151 };

  TicketDialog(Kind kind, int32_t ticket, const TerminalContext& context, QWidget* parent);

  Kind DialogKind() const { return kind_; }
  int32_t Ticket() const { return ticket_; }
  // The "Delete" button's command, with its confirmation.
  void OnDelete();

 signals:
  // The Trade dialog's "Close": it has closed itself; Close Trade is wanted for the ticket.
  void CloseTradeAsked(int32_t ticket);

 protected:
  void OnPricesArrived(const link::Requote& prices) override;
  void RestoreControls() override;
  void OnCountdownExpired() override;
  void OnQuotes() override;
  core::TradeType RequoteType() const override { return type_; }
  bool RequoteCloses() const override { return true; }

 private:
  void Fill(const core::TradeRecord& trade);
  void OnModify();
  void OnClosePosition();
  void OnRequest();
  void OnClose();
  void OnCloseBy();
  void UpdateCloseBy();

  const Kind kind_;
  const int32_t ticket_;
  trading::TradeTable& trades_;
  market::SecuritiesDatabase& securities_;
  core::TradeType type_ = core::TradeType::Buy;
  double bid_ = 0;  // the prices a close uses
  double ask_ = 0;
  double shownPrice_ = 0;

  QLineEdit* ticketField_;
  QLineEdit* openTime_;
  QLineEdit* typeField_;
  QLineEdit* lots_;
  QLineEdit* symbolField_;
  QLineEdit* openPrice_;
  QLineEdit* stopLoss_;
  QLineEdit* takeProfit_;
  PriceBox* currentPrice_;  // 1034
  PriceBox* profit_;        // 1037
  QLineEdit* commission_ = nullptr;
  QLineEdit* swap_ = nullptr;
  QLineEdit* closePriceField_ = nullptr;  // 1069
  PriceBox* closePrice_ = nullptr;        // 1035 in Close Trade
  QComboBox* closeBy_ = nullptr;
  QPushButton* modify_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* request_ = nullptr;
  QPushButton* closeByButton_ = nullptr;
};

}  // namespace fw::ui
