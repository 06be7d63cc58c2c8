/*
 * Fills a form with a pending part and a market part and turns it into one OpenOrderRequest for
 * the base class's worker. OnSymbolChanged loads the symbol's execution mode, quote inversion and
 * digits, and SetUpMarketOrder arranges the market part from them. bid_ and ask_ are what a market
 * order will carry: OnQuotes keeps them live, except in Request mode, where OnPricesArrived sets
 * them and a countdown limits their use. SendOrder fills order_ and calls Begin. The handlers that
 * re-enable buttons also call ShowEnterTarget, so that the default mark agrees with what Enter
 * presses.
 */
#include "ui/trade/NewOrderDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>

#include "core/Notify.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/MessageBox.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {
// The order must follow core::TradeType from BuyLimit on, because the list index is added to
// BuyLimit when sending and subtracted from the type in PresetPending: "Buy Stop" has index 2 and
// is sent as BuyLimit + 2.
const char* const kPendingTypes[] = {"Buy Limit", "Sell Limit", "Buy Stop", "Sell Stop"};
}  // namespace

NewOrderDialog::NewOrderDialog(const TerminalContext& context, const std::string& symbol, QWidget* parent)
    : OrderDialog(QStringLiteral("New Order"), 152, false, context, parent), securities_(context.securities) {
  setObjectName(QStringLiteral("newOrderDialog"));
  auto* grid = new QGridLayout;
  auto label = [this](const char* text) { return new QLabel(QString::fromLatin1(text), this); };
  // Created in layout order, which is the tab order.
  symbolBox_ = new QComboBox(this);
  symbolBox_->setObjectName(QStringLiteral("symbol"));
  grid->addWidget(label("Symbol:"), 0, 0);
  grid->addWidget(symbolBox_, 0, 1, 1, 2);
  lots_ = Edit("lots");
  grid->addWidget(label("Lots:"), 1, 0);
  grid->addWidget(lots_, 1, 1);
  stopLoss_ = Edit("stopLoss");
  grid->addWidget(label("Stop Loss:"), 2, 0);
  grid->addWidget(stopLoss_, 2, 1);
  takeProfit_ = Edit("takeProfit");
  grid->addWidget(label("Take Profit:"), 3, 0);
  grid->addWidget(takeProfit_, 3, 1);
  currentBid_ = new PriceBox(this);
  currentBid_->setObjectName(QStringLiteral("currentBid"));
  currentAsk_ = new PriceBox(this);
  currentAsk_->setObjectName(QStringLiteral("currentAsk"));
  grid->addWidget(label("Current Price:"), 4, 0);
  grid->addWidget(currentBid_, 4, 1);
  grid->addWidget(currentAsk_, 4, 2);

  grid->addWidget(GroupTitle(QStringLiteral("Pending Order")), 5, 0, 1, 3);
  pendingType_ = new QComboBox(this);
  pendingType_->setObjectName(QStringLiteral("pendingType"));
  for (const char* t : kPendingTypes) pendingType_->addItem(QString::fromLatin1(t));
  grid->addWidget(label("Type:"), 6, 0);
  grid->addWidget(pendingType_, 6, 1, 1, 2);
  atPrice_ = Edit("atPrice");
  send_ = ActionButton(QStringLiteral("Send"), "send");
  grid->addWidget(label("At Price:"), 7, 0);
  grid->addWidget(atPrice_, 7, 1);
  grid->addWidget(send_, 7, 2);

  grid->addWidget(GroupTitle(QStringLiteral("Market Order")), 8, 0, 1, 3);
  requestedSell_ = ReadOnlyField("requestedSell");
  requestedBuy_ = ReadOnlyField("requestedBuy");
  // Live and requested prices share a grid cell on each side; SetUpMarketOrder shows one of the
  // two.
  liveSell_ = new PriceBox(this);
  liveSell_->setObjectName(QStringLiteral("liveSell"));
  liveBuy_ = new PriceBox(this);
  liveBuy_->setObjectName(QStringLiteral("liveBuy"));
  grid->addWidget(label("Price:"), 9, 0);
  grid->addWidget(requestedSell_, 9, 1);
  grid->addWidget(liveSell_, 9, 1);
  grid->addWidget(requestedBuy_, 9, 2);
  grid->addWidget(liveBuy_, 9, 2);
  request_ = ActionButton(QStringLiteral("Request"), "request");
  sell_ = ActionButton(QStringLiteral("Sell"), "sell");
  buy_ = ActionButton(QStringLiteral("Buy"), "buy");
  grid->addWidget(request_, 10, 0);
  grid->addWidget(sell_, 10, 1);
  grid->addWidget(buy_, 10, 2);
  Body()->addLayout(grid);
  Body()->addStretch();

  // Tradable Market Watch symbols in list order.
  market::MarketWatchEntry entry;
  core::SymbolRecord record;
  for (int i = 0; securities_.EntryAt(i, entry); ++i)
    if (securities_.FindSymbol(entry.Symbol(), record) && record.TradeAllowed() != 0)
      symbolBox_->addItem(FromAnsi(entry.Symbol()));
  // findText gives -1 for an empty name or one that was not added above, for instance a symbol
  // that may not be traded; the first entry is taken then.
  const int preselected = symbolBox_->findText(FromAnsi(symbol), Qt::MatchExactly);
  symbolBox_->setCurrentIndex(preselected >= 0 ? preselected : 0);
  lots_->setText(QStringLiteral("1.00"));
  // Called by hand because the signal is connected only below, so filling the box does not run it
  // once for each change.
  OnSymbolChanged();

  connect(symbolBox_, &QComboBox::currentIndexChanged, this, &NewOrderDialog::OnSymbolChanged);
  connect(lots_, &QLineEdit::textEdited, this, &NewOrderDialog::OnLotsChanged);
  connect(request_, &QPushButton::clicked, this, &NewOrderDialog::OnRequest);
  connect(buy_, &QPushButton::clicked, this, [this] { SendOrder(core::TradeType::Buy); });
  connect(sell_, &QPushButton::clicked, this, [this] { SendOrder(core::TradeType::Sell); });
  connect(send_, &QPushButton::clicked, this,
          [this] { SendOrder(core::TradeType(int(core::TradeType::BuyLimit) + pendingType_->currentIndex())); });
  // focusChanged reports focus moves in the whole application, so moves outside this dialog are
  // filtered out. With `this` as context the connection ends with the dialog.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && isAncestorOf(now)) ShowEnterTarget();
  });
  // Fills the current prices without waiting for the next quote. In Request mode SetUpMarketOrder
  // does not call OnQuotes, so they would stay blank until then.
  PostInternal(this, core::NotifyQuotes);
}

// A focused button stands for itself, whichever part it is in. The callers use the result without
// a null check, so each path has to return a button.
QPushButton* NewOrderDialog::EnterTarget(const QWidget* focus) const {
  for (QPushButton* b : {buy_, sell_, send_, request_})
    if (focus == b) return b;
  if (focus == pendingType_ || focus == atPrice_) return send_;
  // Symbol, lots and stops belong to both parts; asking for prices is the one harmless action.
  return request_;
}

void NewOrderDialog::ShowEnterTarget() {
  QPushButton* target = EnterTarget(focusWidget());
  // A disabled target clears the mark from all buttons, since Enter would do nothing.
  MakeDefault(target->isEnabled() ? target : nullptr);
}

void NewOrderDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    OrderDialog::keyPressEvent(event);
    return;
  }
  // The target is worked out from the focus at this moment, not from the default mark. The key is
  // accepted even when the target cannot be clicked, so the base dialog never gets Enter and
  // cannot press another button.
  QPushButton* target = EnterTarget(focusWidget());
  if (target->isEnabled() && target->isVisible()) target->click();
  event->accept();
}

// Requested prices belong to the symbol they were asked for, so a running countdown ends before
// the new symbol is loaded. The digits must be set before SetUpMarketOrder, which may show prices
// at once.
void NewOrderDialog::OnSymbolChanged() {
  StopCountdown();
  RestoreCaption();
  symbol_ = ToAnsi(symbolBox_->currentText());
  core::SymbolRecord record;
  if (!securities_.FindSymbol(symbol_, record)) return;
  executionMode_ = core::ExecutionMode(record.ExecutionMode());
  inverted_ = record.InvertedQuotes();
  digits_ = record.Digits();
  for (PriceBox* b : {currentBid_, currentAsk_, liveSell_, liveBuy_}) b->SetDecimals(digits_);
  SetUpMarketOrder();
}

// Runs for typing only, as textEdited is not emitted by setText. With no countdown there are no
// requested prices to give up, and live prices do not depend on the volume.
void NewOrderDialog::OnLotsChanged() {
  if (!CountingDown()) return;
  // Requested prices hold for the volume they were asked for.
  StopCountdown();
  RestoreCaption();
  SetUpMarketOrder();
}

// In Request mode Buy and Sell stay disabled, with both prices at 0, until OnPricesArrived; in the
// other modes they work at once on live prices. send_ is left alone, because a pending order
// brings its own price.
void NewOrderDialog::SetUpMarketOrder() {
  const bool requested = executionMode_ == core::ExecutionMode::Request;
  requestedSell_->setVisible(requested);
  requestedBuy_->setVisible(requested);
  liveSell_->setVisible(!requested);
  liveBuy_->setVisible(!requested);
  buy_->setEnabled(!requested);
  sell_->setEnabled(!requested);
  request_->setEnabled(requested);
  ShowEnterTarget();
  if (requested) {
    bid_ = ask_ = 0;
    requestedSell_->setText(QStringLiteral("[request]"));
    requestedBuy_->setText(QStringLiteral("[request]"));
  } else {
    OnQuotes();
  }
}

void NewOrderDialog::OnQuotes() {
  market::MarketWatchEntry e;
  if (symbol_.empty() || !securities_.FindEntry(symbol_, e)) return;
  currentBid_->SetValue(e.bid);
  currentBid_->SetDirection(e.direction);
  currentAsk_->SetValue(e.ask);
  currentAsk_->SetDirection(e.direction);
  // The current prices above follow the market in every mode, but a quote must not replace the
  // requested bid_ and ask_ while they are being counted down.
  if (executionMode_ == core::ExecutionMode::Request) return;
  bid_ = e.bid;
  ask_ = e.ask;
  liveSell_->SetValue(e.bid);
  liveSell_->SetDirection(e.direction);
  liveBuy_->SetValue(e.ask);
  liveBuy_->SetDirection(e.direction);
}

void NewOrderDialog::OnRequest() {
  RequestPrices(lots_->text(), QStringLiteral("New Order...Requesting"), {request_, buy_, sell_, send_});
}

void NewOrderDialog::SendOrder(core::TradeType type) {
  // Checked before anything changes: RequoteType() reads order_, which must go on describing the
  // order the worker is sending.
  if (WorkerRunning()) return;
  int32_t volume = 0;
  double stopLoss = 0, takeProfit = 0, pendingPrice = 0;
  // Refused input leaves a running countdown alone: the requested prices stay as they were.
  if (!ParseLots(lots_->text(), volume) || !ParsePrice(stopLoss_->text(), stopLoss) ||
      !ParsePrice(takeProfit_->text(), takeProfit) ||
      (core::IsPending(type) && !ParsePrice(atPrice_->text(), pendingPrice))) {
    Beep();
    return;
  }
  StopCountdown();
  // In Market mode the order goes out with price 0. A pending order keeps the price typed for it.
  if (executionMode_ == core::ExecutionMode::Market) bid_ = ask_ = 0;
  // With bid 1.1000 and ask 1.1002, a Buy normally carries 1.1002 and a Sell 1.1000; when
  // inverted_ is 1, the Buy carries 1.1000 and the Sell 1.1002.
  const double buySide = inverted_ == 1 ? bid_ : ask_;
  const double sellSide = inverted_ == 1 ? ask_ : bid_;
  order_ = link::OrderRequest();
  order_.SetSymbol(symbol_);
  order_.SetType(int(type));
  order_.SetVolume(volume);
  order_.SetPrice(type == core::TradeType::Buy ? buySide : type == core::TradeType::Sell ? sellSide : pendingPrice);
  order_.SetStopLoss(stopLoss);
  order_.SetTakeProfit(takeProfit);
  Begin(link::OpenOrderRequest{order_}, QStringLiteral("New Order...Sending"), {request_, buy_, sell_, send_});
}

// Exchanges the sides for inverted quotes just as SendOrder does, so the price shown over a button
// is the one it sends. Request stays off while these prices can be used; the base class starts
// their countdown after this returns.
void NewOrderDialog::OnPricesArrived(const link::Requote& prices) {
  bid_ = prices.bid;
  ask_ = prices.ask;
  requestedSell_->setText(PriceText(inverted_ == 1 ? ask_ : bid_, digits_));
  requestedBuy_->setText(PriceText(inverted_ == 1 ? bid_ : ask_, digits_));
  buy_->setEnabled(true);
  sell_->setEnabled(true);
  send_->setEnabled(true);
  request_->setEnabled(false);
  ShowEnterTarget();
}

// bid_ and ask_ keep their values here; it is the disabled Buy and Sell that end their use. Send
// is not touched, as pending orders do not depend on the countdown.
void NewOrderDialog::OnCountdownExpired() {
  buy_->setEnabled(false);
  sell_->setEnabled(false);
  // A new Request is needed, so it must be possible again.
  request_->setEnabled(executionMode_ == core::ExecutionMode::Request);
  ShowEnterTarget();
}

// In Request mode only Request and Send come back: SendOrder has already stopped the countdown, so
// another market order needs newly requested prices.
void NewOrderDialog::RestoreControls() {
  const bool requested = executionMode_ == core::ExecutionMode::Request;
  request_->setEnabled(requested);
  buy_->setEnabled(!requested);
  sell_->setEnabled(!requested);
  send_->setEnabled(true);
  ShowEnterTarget();
}

// Types that are not pending are ignored, as they have no place in the list. The price is written
// with digits_, so the symbol must have been chosen before.
void NewOrderDialog::PresetPending(core::TradeType type, double price) {
  if (!core::IsPending(type)) return;
  pendingType_->setCurrentIndex(int(type) - int(core::TradeType::BuyLimit));
  atPrice_->setText(PriceText(price, digits_));
  atPrice_->setFocus();
  // Setting the focus in a window that is not active emits no focusChanged, though focusWidget()
  // already names the price field, so the mark is updated here.
  ShowEnterTarget();
}

}  // namespace fw::ui
