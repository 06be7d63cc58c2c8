/*
 * Shows one trade, found by its ticket, in three variants that differ in which fields can be
 * edited and which buttons exist. The constructor builds the controls for its kind and Fill loads
 * the trade into them once; OnQuotes then refreshes price and profit from the trade store. The
 * button handlers build a request from the fields and pass it to the base class's Begin. For
 * CloseTrade, bid_ and ask_ hold the price to close at: live from the trade record, or requested
 * and limited by the countdown in Request mode.
 */
#include "ui/trade/TicketDialog.h"

#include <QGridLayout>

#include "core/TimeStamp.h"
#include "core/TradeTypes.h"
#include "ui/base/MessageBox.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {

// CloseTrade leaves the switch for the final return, so the function returns a caption on every
// path.
QString Caption(TicketDialog::Kind kind) {
  switch (kind) {
    case TicketDialog::Trade: return QStringLiteral("Trade");
    case TicketDialog::PendingOrder: return QStringLiteral("Pending Order");
    case TicketDialog::CloseTrade: break;
  }
  return QStringLiteral("Close Trade");
}

bool IsPosition(int type) { return core::IsMarket(core::TradeType(type)); }
}  // namespace

TicketDialog::TicketDialog(Kind kind, int32_t ticket, const TerminalContext& context, QWidget* parent)
    : OrderDialog(Caption(kind), 151, true, context, parent),
      kind_(kind),
      ticket_(ticket),
      trades_(context.trades),
      securities_(context.securities) {
  setObjectName(kind == Trade          ? QStringLiteral("tradeDialog")
                : kind == PendingOrder ? QStringLiteral("pendingOrderDialog")
                                       : QStringLiteral("closeTradeDialog"));
  auto* grid = new QGridLayout;
  int row = 0;
  // Puts a label and its field in the same row and moves on to the next; the rows built by hand
  // below must advance `row` themselves.
  auto add = [&](const char* label, QWidget* field) {
    grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
    grid->addWidget(field, row++, 1, 1, 2);
  };
  // Created in layout order, which is the tab order.
  add("Ticket:", ticketField_ = ReadOnlyField("ticket"));
  add("Open Time:", openTime_ = ReadOnlyField("openTime"));
  add("Type:", typeField_ = ReadOnlyField("type"));
  // Only lots can be edited when closing, which allows a partial close. The stops can be edited in
  // the other two kinds, and the open price only for a pending order.
  add("Lots:", lots_ = kind == CloseTrade ? Edit("lots") : ReadOnlyField("lots"));
  add("Symbol:", symbolField_ = ReadOnlyField("symbol"));
  add("Open Price:", openPrice_ = kind == PendingOrder ? Edit("openPrice") : ReadOnlyField("openPrice"));
  add("Stop Loss:", stopLoss_ = kind == CloseTrade ? ReadOnlyField("stopLoss") : Edit("stopLoss"));
  add("Take Profit:", takeProfit_ = kind == CloseTrade ? ReadOnlyField("takeProfit") : Edit("takeProfit"));
  currentPrice_ = new PriceBox(this);
  currentPrice_->setObjectName(QStringLiteral("currentPrice"));
  add("Current Price:", currentPrice_);
  profit_ = new PriceBox(this);
  profit_->setObjectName(QStringLiteral("profit"));
  profit_->SetSignColouring(true);
  profit_->SetDecimals(2);
  add("Profit:", profit_);

  auto* buttons = new QHBoxLayout;
  if (kind == CloseTrade) {
    closePriceField_ = ReadOnlyField("closePriceText");
    closePrice_ = new PriceBox(this);
    closePrice_->setObjectName(QStringLiteral("closePrice"));
    grid->addWidget(new QLabel(QStringLiteral("Close Price:"), this), row, 0);
    // The requested text and the live price share one cell; Fill shows the one that suits the
    // execution mode.
    grid->addWidget(closePriceField_, row, 1, 1, 2);
    grid->addWidget(closePrice_, row++, 1, 1, 2);
    closeBy_ = new QComboBox(this);
    closeBy_->setObjectName(QStringLiteral("closeBy"));
    add("Close by:", closeBy_);
    request_ = ActionButton(QStringLiteral("Request"), "request");
    close_ = ActionButton(QStringLiteral("Close"), "close");
    closeByButton_ = ActionButton(QStringLiteral("Close by"), "closeByButton");
    // Stays disabled until UpdateCloseBy sees a trade chosen in the list.
    closeByButton_->setEnabled(false);
    for (QPushButton* b : {request_, close_, closeByButton_}) buttons->addWidget(b);
    connect(request_, &QPushButton::clicked, this, &TicketDialog::OnRequest);
    connect(close_, &QPushButton::clicked, this, &TicketDialog::OnClose);
    connect(closeByButton_, &QPushButton::clicked, this, &TicketDialog::OnCloseBy);
  } else {
    add("Commission:", commission_ = ReadOnlyField("commission"));
    add("Swap:", swap_ = ReadOnlyField("swap"));
    modify_ = ActionButton(QStringLiteral("Modify"), "modify");
    buttons->addWidget(modify_);
    connect(modify_, &QPushButton::clicked, this, &TicketDialog::OnModify);
    if (kind == Trade) {
      close_ = ActionButton(QStringLiteral("Close"), "close");
      buttons->addWidget(close_);
      connect(close_, &QPushButton::clicked, this, &TicketDialog::OnClosePosition);
    } else {
      delete_ = ActionButton(QStringLiteral("Delete"), "delete");
      buttons->addWidget(delete_);
      connect(delete_, &QPushButton::clicked, this, &TicketDialog::OnDelete);
    }
    // For CloseTrade the default button depends on the execution mode, so Fill chooses it.
    MakeDefault(modify_);
  }
  Body()->addLayout(grid);
  Body()->addStretch();
  Body()->addLayout(buttons);

  ticketField_->setText(QString::number(ticket));
  core::TradeRecord trade;
  // A trade closed elsewhere meanwhile shows its ticket alone.
  if (trades_.FindTrade(ticket, trade)) Fill(trade);
}

// Meant to run once per dialog: it appends to the "Close by" list and connects its signal, so a
// second call would double both. digits_ has to be set before the first PriceText.
void TicketDialog::Fill(const core::TradeRecord& trade) {
  type_ = core::TradeType(trade.Type());
  digits_ = trade.Digits();
  symbol_ = trade.Symbol();
  openTime_->setText(QString::fromStdString(core::StampText(trade.OpenTime())));
  typeField_->setText(QString::fromLatin1(core::TradeTypeName(type_, true)));
  lots_->setText(QString::asprintf("%.2lf", trade.Volume() / 100.0));
  symbolField_->setText(FromAnsi(symbol_).toUpper());
  openPrice_->setText(PriceText(trade.OpenPrice(), digits_));
  stopLoss_->setText(PriceText(trade.StopLoss(), digits_));
  takeProfit_->setText(PriceText(trade.TakeProfit(), digits_));
  currentPrice_->SetDecimals(digits_);
  currentPrice_->SetValue(trade.ClosePrice());
  // The starting point from which OnQuotes tells a rise from a fall.
  shownPrice_ = trade.ClosePrice();
  if (core::IsMarket(type_)) {
    // A pending order has no profit: its box stays empty.
    profit_->SetShowZero(true);
    profit_->SetValue(trade.Profit());
    if (commission_) commission_->setText(QString::asprintf("%.2lf", trade.Commission()));
    if (swap_) swap_->setText(QString::asprintf("%.2lf", trade.Swap()));
  }
  if (kind_ != CloseTrade) return;

  core::SymbolRecord record;
  // If the symbol is not found, the base class's defaults stay: Instant execution and quotes that
  // are not inverted.
  if (securities_.FindSymbol(symbol_, record)) {
    executionMode_ = core::ExecutionMode(record.ExecutionMode());
    inverted_ = record.InvertedQuotes();
  }
  closePrice_->SetDecimals(digits_);
  const bool requested = executionMode_ == core::ExecutionMode::Request;
  request_->setEnabled(requested);
  close_->setEnabled(!requested);
  closePriceField_->setVisible(requested);
  closePrice_->setVisible(!requested);
  if (requested) {
    closePriceField_->setText(QStringLiteral("[request]"));
  } else {
    // The record holds one closing price for this trade, so both sides get it and OnClose finds
    // the same value whichever side it picks.
    bid_ = ask_ = trade.ClosePrice();
    closePrice_->SetValue(trade.ClosePrice());
  }
  MakeDefault(requested ? request_ : close_);

  // Index 0 means that no trade is chosen; UpdateCloseBy and OnCloseBy both depend on it.
  closeBy_->addItem(QStringLiteral("-"), 0);
  core::TradeRecord other;
  for (int i = 0; trades_.TradeAt(i, other); ++i) {
    // Only an open position of the opposite type on the same symbol can be offered: for a buy the
    // list holds sells, without pending orders. The ticket is kept as item data, and OnCloseBy
    // reads it from there.
    if (other.Ticket() == ticket_ || other.Symbol() != symbol_ || !IsPosition(other.Type()) ||
        core::TradeType(other.Type()) == type_)
      continue;
    closeBy_->addItem(QStringLiteral("#%1").arg(other.Ticket()), other.Ticket());
  }
  closeBy_->setCurrentIndex(0);
  // Connected after the list is filled, so the steps above do not trigger it.
  connect(closeBy_, &QComboBox::currentIndexChanged, this, &TicketDialog::UpdateCloseBy);
}

// While the worker runs the button stays as Begin left it, disabled, even if the choice changes;
// OnPricesArrived and RestoreControls call this again afterwards.
void TicketDialog::UpdateCloseBy() {
  if (closeBy_ && !WorkerRunning()) closeByButton_->setEnabled(closeBy_->currentIndex() > 0);
}

void TicketDialog::OnQuotes() {
  core::TradeRecord trade;
  // When the trade has gone from the store, the last values stay on show.
  if (!trades_.FindTrade(ticket_, trade)) return;
  const double price = trade.ClosePrice();
  // The direction changes only with the price, so a quote that leaves this trade's price alone
  // keeps the last rise or fall. Profit is updated below in either case.
  if (price != shownPrice_) {
    const int direction = price < shownPrice_ ? market::Falling : market::Rising;
    currentPrice_->SetDirection(direction);
    currentPrice_->SetValue(price);
    if (closePrice_) closePrice_->SetDirection(direction);
    shownPrice_ = price;
  }
  if (IsPosition(trade.Type())) profit_->SetValue(trade.Profit());
  // In Request mode bid_ and ask_ belong to the answered request, and a new quote must not replace
  // them.
  if (kind_ == CloseTrade && executionMode_ != core::ExecutionMode::Request) {
    bid_ = ask_ = price;
    closePrice_->SetValue(price);
  }
}

// For an open position the price field is read-only, so its open price goes back as shown. An
// emptied stop field is sent as 0.
void TicketDialog::OnModify() {
  link::ModifyOrderRequest t;
  t.ticket = ticket_;
  if (!ParsePrice(openPrice_->text(), t.price) || !ParsePrice(stopLoss_->text(), t.stopLoss) ||
      !ParsePrice(takeProfit_->text(), t.takeProfit)) {
    Beep();
    return;
  }
  Begin(t, kind_ == Trade ? QStringLiteral("Trade...Modifying") : QStringLiteral("Pending Order...Modifying"),
        {modify_, kind_ == Trade ? close_ : delete_});
}

// Sends nothing itself: it hands the ticket over by signal, which MakeTradeDialogs connects to the
// list that opened the dialog.
void TicketDialog::OnClosePosition() {
  if (WorkerRunning()) return;
  const int32_t ticket = ticket_;
  // Closed first, so that the Trade tab has forgotten this dialog when it opens the next.
  close();
  emit CloseTradeAsked(ticket);
}

void TicketDialog::OnDelete() {
  // The factory can also queue this call, not only the button. delete_ exists for pending orders
  // alone, so the other kinds stop here. Begin checks the worker again after the question has been
  // answered.
  if (!delete_ || WorkerRunning()) return;
  if (!AskYesNo(this, QStringLiteral("Are you sure you want to delete this order?"), QStringLiteral("Delete Order")))
    return;
  Begin(link::DeleteOrderRequest{ticket_}, QStringLiteral("Pending Order...Deleting"), {modify_, delete_});
}

void TicketDialog::OnRequest() {
  RequestPrices(lots_->text(), QStringLiteral("Close Trade...Requesting"), {request_, close_, closeByButton_});
}

void TicketDialog::OnClose() {
  if (WorkerRunning()) return;
  link::CloseOrderRequest t;
  t.ticket = ticket_;
  if (!ParseLots(lots_->text(), t.volume)) {
    Beep();
    return;
  }
  // Reached only with accepted lots; refused ones return above and leave the countdown running.
  // From here on the price is fixed in the request, and its expiry must not change the caption or
  // the buttons.
  StopCountdown();
  // Closing a buy sells at the bid; inverted quotes exchange the sides.
  t.price = (type_ == core::TradeType::Buy) != (inverted_ == 1) ? bid_ : ask_;
  Begin(t, QStringLiteral("Close Trade...Closing"), {request_, close_, closeByButton_});
}

// The request names two tickets and no price, so requested prices are given up here rather than
// used.
void TicketDialog::OnCloseBy() {
  if (WorkerRunning() || closeBy_->currentIndex() <= 0) return;
  StopCountdown();
  Begin(link::CloseByRequest{ticket_, closeBy_->currentData().toInt()}, QStringLiteral("Close Trade...Closing by"),
        {request_, close_, closeByButton_});
}

void TicketDialog::OnPricesArrived(const link::Requote& prices) {
  bid_ = prices.bid;
  ask_ = prices.ask;
  // The same choice of side as in OnClose, so the price shown is the one sent. With bid 1.1000 and
  // ask 1.1002 a buy shows 1.1000 and a sell 1.1002; inverted quotes exchange the two.
  closePriceField_->setText(PriceText((type_ == core::TradeType::Buy) != (inverted_ == 1) ? bid_ : ask_, digits_));
  close_->setEnabled(true);
  request_->setEnabled(false);
  // The price request disabled "Close by" along with the rest, so its state is worked out again
  // from the list.
  UpdateCloseBy();
  MakeDefault(close_);
}

// "Close by" keeps its state, because it does not use the requested prices.
void TicketDialog::OnCountdownExpired() {
  close_->setEnabled(false);
  // A new Request is needed, so it must be possible again.
  request_->setEnabled(true);
  MakeDefault(request_);
}

// Each kind touches only the buttons it created. In Request mode Close stays disabled, since
// closing again needs a new price request first.
void TicketDialog::RestoreControls() {
  switch (kind_) {
    case Trade:
      close_->setEnabled(true);
      modify_->setEnabled(true);
      break;
    case PendingOrder:
      delete_->setEnabled(true);
      modify_->setEnabled(true);
      break;
    case CloseTrade:
      if (executionMode_ != core::ExecutionMode::Request) close_->setEnabled(true);
      else request_->setEnabled(true);
      UpdateCloseBy();
      break;
  }
}

}  // namespace fw::ui
