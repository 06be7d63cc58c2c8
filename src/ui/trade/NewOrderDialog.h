// "New Order": market orders (Buy, Sell, priced by the symbol's execution mode) and pending
// orders (Send) for one tradable Market Watch symbol. UI thread only.
#pragma once

#include <QComboBox>
#include <QLineEdit>

#include "core/Records.h"
#include "market/SecuritiesDatabase.h"
#include "ui/trade/OrderDialog.h"
#include "ui/widgets/PriceBox.h"

namespace fw::ui {

class NewOrderDialog : public OrderDialog {
  Q_OBJECT
 public:
  // `symbol`: the name to preselect, or empty for the first symbol.
  NewOrderDialog(const TerminalContext& context, const std::string& symbol, QWidget* parent);

  // The prices a market order uses now (live or requested).
  double Bid() const { return bid_; }
  double Ask() const { return ask_; }
  // The pending part filled in: that type (one of the four pending types) at that price, with the
  // focus on the price, so the user sees what "Send" places.
  void PresetPending(core::TradeType type, double price);

 protected:
  void OnPricesArrived(const link::Requote& prices) override;
  void RestoreControls() override;
  void OnCountdownExpired() override;
  void OnQuotes() override;
  core::TradeType RequoteType() const override { return core::TradeType(order_.Type()); }
  bool RequoteCloses() const override { return false; }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnSymbolChanged();
  void OnLotsChanged();
  void SetUpMarketOrder();
  void OnRequest();
  void SendOrder(core::TradeType type);
  // The button Enter presses with `focus` in the dialog: the pending part's fields only ever
  // place the pending order, and a market order needs the focus on Buy or Sell itself, so that
  // Enter after typing a price never opens a position at the market. Null when none.
  QPushButton* EnterTarget(const QWidget* focus) const;
  // Marks the button Enter would press now.
  void ShowEnterTarget();

  market::SecuritiesDatabase& securities_;
  link::OrderRequest order_;
  double bid_ = 0;
  double ask_ = 0;

  QComboBox* symbolBox_;
  QLineEdit* lots_;
  QLineEdit* stopLoss_;
  QLineEdit* takeProfit_;
  PriceBox* currentBid_;  // 1077
  PriceBox* currentAsk_;  // 1078
  QComboBox* pendingType_;
  QLineEdit* atPrice_;
  QPushButton* send_;
  QLineEdit* requestedSell_;  // 1075
  QLineEdit* requestedBuy_;   // 1076
  PriceBox* liveSell_;        // 1079
  PriceBox* liveBuy_;         // 1081
  QPushButton* request_;
  QPushButton* sell_;
  QPushButton* buy_;
};

}  // namespace fw::ui
