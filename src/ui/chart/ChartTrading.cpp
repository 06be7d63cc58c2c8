/*
 * Sends one chart's trade changes to the server and shows how they ended. Modify, CloseFromLabel
 * and OpenMarket build a request and hand it to Start, which keeps the worker in workers_ under
 * its key; the queued answer removes the worker and then runs the caller's handler. Reasons for a
 * refusal go through ShowNote into the model and reach the screen by repaint_. ShowMenu leads to
 * the order dialogs instead, and dialog_ remembers the last one so that the next can replace it.
 */
#include "ui/chart/ChartTrading.h"

#include <QMenu>

#include "link/ResultCodes.h"
#include "ui/base/MessageBox.h"
#include "ui/base/QueuedCall.h"
#include "ui/base/UiText.h"
#include "ui/trade/NewOrderDialog.h"
#include "ui/trade/TrailingStopMenu.h"
#include "ui/trade/OrderDialog.h"
#include "ui/trade/TicketDialog.h"

namespace fw::ui {

namespace {
// A note stays for ten seconds; the timer then shows an empty one, which clears it.
constexpr int kNoteMilliseconds = 10000;

// Covers the four pending kinds; a market type gives an empty name.
QString KindName(core::TradeType t) {
  switch (t) {
    case core::TradeType::BuyLimit: return QStringLiteral("Buy Limit");
    case core::TradeType::SellLimit: return QStringLiteral("Sell Limit");
    case core::TradeType::BuyStop: return QStringLiteral("Buy Stop");
    case core::TradeType::SellStop: return QStringLiteral("Sell Stop");
    default: return {};
  }
}
}  // namespace

ChartTrading::ChartTrading(const TerminalContext& context, inds::ChartModel& model, QWidget* chart,
                           std::function<void(bool)> repaint)
    : QObject(chart), context_(context), model_(model), chart_(chart), repaint_(std::move(repaint)) {
  noteTimer_.setSingleShot(true);
  noteTimer_.setInterval(kNoteMilliseconds);
  connect(&noteTimer_, &QTimer::timeout, this, [this] { ShowNote({}); });
}

// The workers go first: each stops its connection and waits for its thread.
ChartTrading::~ChartTrading() { workers_.clear(); }

// A worker still running under the key makes this return false, so changes of one order don't
// overlap, while different tickets run side by side. `answered` runs after the worker has left the
// map, so it may start the next transaction of the same key.
bool ChartTrading::Start(int32_t key, const session::TradeTransaction& t, std::function<void(link::Result)> answered) {
  auto it = workers_.find(key);
  if (it != workers_.end()) {
    if (it->second->Running()) return false;
    workers_.erase(it);
  }
  auto done = QueuedCall<link::Result>(this, [this, key, answered = std::move(answered)](link::Result result) {
    // The worker's thread has reported its last word; it is done with once it has ended.
    if (auto w = workers_.find(key); w != workers_.end()) workers_.erase(w);
    answered(result);
  });
  auto worker = std::make_unique<session::TradeWorker>(
      context_.settings, [done](link::Result result) { done(result); }, context_.notices.get());
  if (!worker->Begin(t)) return false;
  // The answer is queued to this thread, so it can't be handled before the worker is stored here.
  // A worker that did not begin is dropped and not counted.
  workers_[key] = std::move(worker);
  ++sent_;
  return true;
}

// The model keeps the dragged level's ghost until TradeAnswered, so both ways out must call it:
// the answer's handler and the branch for a change that was not started.
void ChartTrading::Modify(const inds::TradeModify& change) {
  link::ModifyOrderRequest t;
  t.ticket = change.ticket;
  t.price = change.price;
  t.stopLoss = change.stopLoss;
  t.takeProfit = change.takeProfit;
  const int32_t ticket = change.ticket;
  const bool started = Start(ticket, t, [this, ticket](link::Result result) {
    const bool ok = result == link::Result::Ok;
    model_.TradeAnswered(ticket, ok);
    // A refusal puts the line back (its ghost goes) and says why in the server's words.
    ShowNote(ok ? QString()
                : QStringLiteral("Order #%1: %2")
                      .arg(ticket)
                      .arg(QString::fromStdString(session::TradeErrorMessage(result))));
    repaint_(true);
  });
  if (!started) {
    model_.TradeAnswered(ticket, false);
    ShowNote(QStringLiteral("Order #%1: the last change is still waiting for the server.").arg(ticket));
    repaint_(true);
  }
}

void ChartTrading::CloseFromLabel(int32_t ticket) {
  core::TradeRecord trade;
  core::SymbolRecord symbol;
  // An order that has gone since the click, or a pending one, is left alone without a message.
  if (!context_.trades.FindTrade(ticket, trade) || !core::IsMarket(core::TradeType(trade.Type()))) return;
  if (!context_.securities.FindSymbol(trade.Symbol(), symbol) ||
      core::ExecutionMode(symbol.ExecutionMode()) == core::ExecutionMode::Request) {
    // Prices on request: Close Trade asks for them first.
    OpenDialogFor(ticket, true);
    return;
  }
  // The price named in the question is the one sent on, even if quotes move while the question is
  // open.
  const double price = trade.ClosePrice();
  if (!AskYesNo(
          chart_,
          QStringLiteral("Do you want to close order #%1 at %2?").arg(ticket).arg(PriceText(price, trade.Digits())),
          QStringLiteral("Close Trade")))
    return;
  link::CloseOrderRequest t;
  t.ticket = ticket;
  // Market execution sends 0 in place of a price.
  t.price = core::ExecutionMode(symbol.ExecutionMode()) == core::ExecutionMode::Market ? 0 : price;
  t.volume = trade.Volume();
  if (!Start(ticket, t, [this, ticket](link::Result result) {
        if (result != link::Result::Ok)
          ShowNote(QStringLiteral("Order #%1: %2")
                       .arg(ticket)
                       .arg(QString::fromStdString(session::TradeErrorMessage(result))));
      }))
    ShowNote(QStringLiteral("Order #%1: the last change is still waiting for the server.").arg(ticket));
}

bool ChartTrading::OpenMarket(core::TradeType type, int32_t volume) {
  const std::string name = model_.Symbol();
  core::SymbolRecord symbol;
  market::MarketWatchEntry entry;
  if (!context_.securities.FindSymbol(name, symbol) || !context_.securities.FindEntry(name, entry) || entry.bid <= 0) {
    ShowNote(QStringLiteral("No prices for %1 yet.").arg(FromAnsi(name)));
    return false;
  }
  const auto mode = core::ExecutionMode(symbol.ExecutionMode());
  if (mode == core::ExecutionMode::Request) {
    ShowNote(QStringLiteral("%1 is priced on request: use New Order.").arg(FromAnsi(name)));
    return false;
  }
  double buy = entry.ask, sell = entry.bid;
  // With a bid of 1.1000 and an ask of 1.1002, Buy goes at 1.1002; with inverted quotes the two
  // change places and Buy goes at 1.1000.
  if (symbol.InvertedQuotes() == 1) std::swap(buy, sell);
  link::OpenOrderRequest t;
  t.order.SetSymbol(name);
  t.order.SetType(int(type));
  t.order.SetVolume(volume);
  t.order.SetPrice(mode == core::ExecutionMode::Market ? 0 : (type == core::TradeType::Buy ? buy : sell));
  // New orders share key 0, so another click is refused while the last order's worker runs.
  // Returning true means sent, not placed: orderAnswered brings the outcome.
  if (!Start(0, t, [this](link::Result result) {
        if (result != link::Result::Ok) ShowNote(QString::fromStdString(session::TradeErrorMessage(result)));
        emit orderAnswered(link::Code(result));
      })) {
    ShowNote(QStringLiteral("The last order is still waiting for the server."));
    return false;
  }
  return true;
}

void ChartTrading::ShowMenu(QPoint at, QPoint global) {
  QMenu menu(chart_);
  menu.setObjectName(QStringLiteral("chartTradeMenu"));
  if (const auto hit = model_.TradeHit(at.x(), at.y(), 3)) {
    const int32_t ticket = hit->ticket;
    const auto line = model_.FindTradeLine(ticket);
    if (line && core::IsMarket(line->type)) {
      menu.addAction(QStringLiteral("Close"), this, [this, ticket] { OpenDialogFor(ticket, true); });
      menu.addAction(QStringLiteral("Modify"), this, [this, ticket] { OpenDialogFor(ticket, false); });
      if (context_.trailing) AddTrailingStopMenu(menu, context_, chart_, ticket);
    } else if (line) {
      menu.addAction(QStringLiteral("Modify"), this, [this, ticket] { OpenDialogFor(ticket, false); });
    }
    menu.addSeparator();
  }
  // Read before the menu opens and kept by each entry, so the form gets the price that was
  // clicked, wherever the market goes meanwhile.
  const double price = model_.PriceAtRow(at.x(), at.y());
  const auto [bid, ask] = model_.Market();
  const int digits = model_.Record().digits;
  for (core::TradeType kind : inds::PendingKindsAt(price, bid, ask))
    menu.addAction(QStringLiteral("%1 at %2").arg(KindName(kind), PriceText(price, digits)), this,
                   [this, kind, price] { OpenPendingForm(kind, price); });
  if (!menu.isEmpty()) menu.exec(global);
}

void ChartTrading::OpenPendingForm(core::TradeType type, double price) {
  if (!context_.tradeDialogs.newOrder) return;
  core::SymbolRecord symbol;
  const bool known = context_.securities.FindSymbol(model_.Symbol(), symbol);
  if (dialog_) dialog_->close();
  QDialog* d = context_.tradeDialogs.newOrder(chart_, known ? &symbol : nullptr);
  if (!d) return;
  // A factory may return another kind of dialog; that one opens without the preset type and price.
  if (auto* form = qobject_cast<NewOrderDialog*>(d)) form->PresetPending(type, price);
  dialog_ = d;
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->show();
  d->raise();
  d->activateWindow();
}

void ChartTrading::OpenDialogFor(int32_t ticket, bool closing) {
  core::TradeRecord trade;
  if (!context_.trades.FindTrade(ticket, trade)) return;
  const TradeDialogFactory& f = context_.tradeDialogs;
  QDialog* d = nullptr;
  // A pending order has one dialog, so `closing` matters for positions only.
  if (core::IsPending(core::TradeType(trade.Type()))) {
    if (f.pendingOrder) d = f.pendingOrder(chart_, trade, false);
  } else if (closing) {
    if (f.closeTrade) d = f.closeTrade(chart_, trade);
  } else if (f.modifyTrade) {
    d = f.modifyTrade(chart_, trade);
  }
  // The previous dialog is closed only once the new one exists, so a factory that gives none
  // leaves the old one open.
  if (!d) return;
  if (dialog_) dialog_->close();
  // The Trade dialog's "Close" goes on to Close Trade, as from the Trade tab.
  if (auto* ticketDialog = qobject_cast<TicketDialog*>(d))
    connect(ticketDialog, &TicketDialog::CloseTradeAsked, this, [this](int32_t t) { OpenDialogFor(t, true); });
  dialog_ = d;
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->show();
  d->raise();
  d->activateWindow();
}

// Starting a running timer restarts it, so a new note gets its full time. The chart is repainted
// only when the model reports a different note.
void ChartTrading::ShowNote(const QString& note) {
  if (note.isEmpty()) noteTimer_.stop();
  else noteTimer_.start();
  if (model_.SetTradeNote(note.toStdString())) repaint_(true);
}

QString ChartTrading::Note() const { return QString::fromStdString(model_.TradeNote()); }

}  // namespace fw::ui
