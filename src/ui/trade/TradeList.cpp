/*
 * Shows a copy of the trade table as grid rows with the account summary below, and turns commands,
 * menu choices and double-clicks into order dialogs. A rebuild takes one snapshot, writes a row
 * per trade with its ticket as item data, then appends the summary rows. A selection goes back
 * through that ticket to the trade table, so a dialog starts from the current record and not from
 * the displayed text. One dialog is open at a time: each opening path first tries to raise the
 * existing one, and a new one goes through Adopt, which tracks it until it finishes.
 */
#include "ui/trade/TradeList.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <cmath>

#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "core/TimeStamp.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/UiText.h"
#include "ui/trade/TrailingStopMenu.h"

namespace fw::ui {

namespace {

constexpr int kLockRows = 1;

constexpr int kImageProfit = 0;
constexpr int kImageLoss = 1;
constexpr int kImageNeutral = 2;
constexpr int kImagePosition = 7;
constexpr int kImagePending = 8;

QString Fixed(const char* format, double value) { return QString::asprintf(format, value); }

// Whatever is not a market type counts as pending; the icon, the blank money cells, the menu text
// and the choice of dialog all rest on this test.
bool IsPending(const core::TradeRecord& trade) { return !core::IsMarket(core::TradeType(trade.Type())); }

// The desktop columns' natural widths (pixels at 96 dpi), shared out when the list is wider.
const std::vector<int> kDesktopWeights = {70, 110, 60, 50, 70, 70, 70, 70, 80, 60, 80, 70};

}  // namespace

// The last column takes what integer division leaves, so the widths always add up to w: 203 gives
// 50, 40, 50 and 63.
std::vector<int> TradeColumnWidths(int w) { return {w / 4, w / 5, w / 4, w - w / 5 - 2 * (w / 4)}; }

TradeList::TradeList(const TerminalContext& context, QWidget* parent)
    : GridListCtrl(context.settings, core::settings_layout::kFlagsTrade, parent),
      dialogs_(context.tradeDialogs),
      link_(context.link),
      context_(context),
      cells_(context.layout == FrameLayout::Desktop ? Cells{kTradeType, kTradeLots, kTradeSymbol, kTradeProfit}
                                                    : Cells{0, 1, 2, 3}),
      trades_(context.trades),
      securities_(context.securities) {
  setObjectName(QStringLiteral("tradeList"));
  SetArrangeCommand(kCmdTradeArrange);
  SetColumnsResizable(true);
  if (context.layout == FrameLayout::Desktop) {
    // The order must match TradeColumn, because RebuildRows uses those enum values as column
    // indices.
    const struct {
      const char* header;
      Qt::Alignment align;
    } columns[kTradeColumnCount] = {
        {"Ticket", Qt::AlignLeft}, {"Time", Qt::AlignLeft},        {"Type", Qt::AlignLeft},
        {"Lots", Qt::AlignRight},  {"Symbol", Qt::AlignLeft},      {"Price", Qt::AlignRight},
        {"S/L", Qt::AlignRight},   {"T/P", Qt::AlignRight},        {"Current Price", Qt::AlignRight},
        {"Swap", Qt::AlignRight},  {"Commission", Qt::AlignRight}, {"Profit", Qt::AlignRight},
    };
    for (const auto& c : columns) model_.AddColumn(QString::fromLatin1(c.header), c.align);
    UseDesktopLayout();
  } else {
    model_.AddColumn(QStringLiteral("Type"), Qt::AlignLeft);
    model_.AddColumn(QStringLiteral("Lots"), Qt::AlignRight);
    model_.AddColumn(QStringLiteral("Symbol"), Qt::AlignLeft);
    model_.AddColumn(QStringLiteral("Profit"), Qt::AlignRight);
  }
  // Widths can be fitted only once the columns exist, so this comes last.
  Arrange();
}

TradeList::~TradeList() {
  delete dialog_.data();  // a dialog opened without a parent would outlive the list
}

QString TradeList::ProfitText(const core::TradeRecord& trade) {
  if (IsPending(trade)) return {};
  if (!(flags_ & kFlagProfitAsPoints)) return Fixed("%.2lf", trade.Profit());
  double d = core::TradeType(trade.Type()) == core::TradeType::Buy ? trade.ClosePrice() - trade.OpenPrice()
                                                                   : trade.OpenPrice() - trade.ClosePrice();
  if (securities_.SymbolInverted(trade.Symbol()) == 1) d = -d;
  return Fixed("%.0lf", d * std::pow(10.0, trade.Digits()));
}

void TradeList::RebuildRows() {
  // Measured before any row changes, so that the end of the rebuild can tell whether the rows have
  // just outgrown the page.
  const bool fitted = RowsPerPage() >= RowCount();
  core::AccountRecord account;
  std::vector<core::TradeRecord>& trades = snapshot_;
  trades_.Snapshot(account, trades);
  // By now the snapshot has been replaced, but the rows and tradeRows_ keep their last state, so
  // they still match each other.
  if (account.Login() == 0 || account.Name().empty()) return;
  // The trails this terminal runs itself follow the prices the rows show.
  if (context_.trailing && link_.Connected()) context_.trailing->OnTrades(trades);

  const int n = int(trades.size());
  // Six summary rows are always there and the margin level is a seventh, so 3 trades with a margin
  // of 500 need 3 + 6 + 1 = 10. The condition must stay the same as the one that adds the level
  // row below, or the count would never match and each rebuild would clear the grid.
  const int expected = n + 6 + (account.Margin() >= 1.0 ? 1 : 0);
  const bool desktop = Desktop();
  {
    core::LockHolder hold(lock_, kLockRows);
    // Rows are recreated only when their number changes; otherwise the cells are rewritten in
    // place. An equal count does not mean equal roles: 3 trades without a margin level and 2
    // trades with one both take 9 rows.
    if (RowCount() != expected) model_.Clear();
    double total = 0;
    for (int i = 0; i < n; ++i) {
      const core::TradeRecord& t = trades[size_t(i)];
      const QString type = QString::fromLatin1(core::TradeTypeName(t.Type(), false));
      if (i >= RowCount()) {
        model_.InsertRow(i, desktop ? QString() : type, 0);
        model_.SetItemData(i, t.Ticket());
      } else if (model_.ItemData(i) != t.Ticket()) {
        model_.SetItemData(i, t.Ticket());
      }
      // The text follows the trade even under the same ticket: a triggered pending order
      // becomes a position and must not keep its old type.
      model_.SetText(i, cells_.type, type);
      model_.SetIcon(i, IsPending(t) ? kImagePending : kImagePosition);
      // Volume is in hundredths of a lot: 150 shows as "1.50".
      model_.SetText(i, cells_.lots, Fixed("%.2lf", t.Volume() / 100.0));
      // The desktop shows the symbol as the server sends it.
      model_.SetText(i, cells_.symbol, desktop ? FromAnsi(t.Symbol()) : FromAnsi(t.Symbol()).toLower());
      model_.SetText(i, cells_.profit, ProfitText(t));
      if (desktop) {
        // A reused row may have been a summary row, whose label span would hide the trade's cells.
        if (columnSpan(i, 0) != 1) setSpan(i, 0, 1, 1);
        model_.SetText(i, kTradeTicket, QString::number(t.Ticket()));
        model_.SetText(i, kTradeTime, QString::fromStdString(core::StampText(t.OpenTime())));
        // A pending order's price is the one it waits for.
        model_.SetText(i, kTradePrice, PriceText(t.OpenPrice(), t.Digits()));
        model_.SetText(i, kTradeStopLoss, PriceText(t.StopLoss(), t.Digits()));
        model_.SetText(i, kTradeTakeProfit, PriceText(t.TakeProfit(), t.Digits()));
        model_.SetText(i, kTradeCurrentPrice, PriceText(t.ClosePrice(), t.Digits()));
        model_.SetText(i, kTradeSwap, IsPending(t) ? QString() : Fixed("%.2lf", t.Swap()));
        model_.SetText(i, kTradeCommission, IsPending(t) ? QString() : Fixed("%.2lf", t.Commission()));
      }
      total += t.Profit() + t.Commission() + t.Swap();
    }
    // The border between trades and summary; SelectedTrade refuses rows from here on.
    tradeRows_ = n;

    // Worked out from the same snapshot as the rows, so the summary agrees with the trades above
    // it.
    const double equity = account.Balance() + total + account.Credit();
    struct Summary {
      const char* label;
      QString value;
      int image;
    };
    std::vector<Summary> rows = {
        {"Profit:", Fixed("%.2lf", total),
         total > 0   ? kImageProfit
         : total < 0 ? kImageLoss
                     : kImageNeutral},
        {"Balance:", Fixed("%.2lf", account.Balance()), kImageNeutral},
        {"Credit:", Fixed("%.0lf", account.Credit()), kImageNeutral},
        {"Equity:", Fixed("%.2lf", equity), kImageNeutral},
        {"Margin:", Fixed("%.0lf", account.Margin()), kImageNeutral},
        {"Free margin:", Fixed("%.0lf", account.FreeMargin()), kImageNeutral},
    };
    if (account.Margin() >= 1.0) {
      // The margin is at least 1 here, so the division is sound: equity 950 on margin 500 is
      // 190.0%. In margin call mode 1 the limit is compared with the equity itself, otherwise with
      // this percentage; reaching the limit exactly already gives the warning label. The value
      // shown is the percentage in both modes.
      const double level = equity * 100.0 / account.Margin();
      const double compared = account.MarginCallMode() == 1 ? equity : level;
      rows.push_back({compared > account.MarginCallLevel() ? "Margin level:" : "[warning] Margin level:",
                      Fixed("%.1lf%%", level), kImageNeutral});
    }
    for (size_t k = 0; k < rows.size(); ++k) {
      const int row = n + int(k);
      const QString label = QString::fromLatin1(rows[k].label);
      if (row >= RowCount()) model_.InsertRow(row, label, rows[k].image);
      // Clears a ticket left behind when this row held a trade in the previous rebuild.
      model_.SetItemData(row, 0);
      // Columns without a label or value are blanked too, since a reused row may still hold a
      // trade's texts.
      for (int c = 0; c < model_.columnCount(); ++c)
        model_.SetText(row, c, c == 0 ? label : c == cells_.profit ? rows[k].value : QString());
      model_.SetIcon(row, rows[k].image);
      if (desktop) SpanLabel(row);
    }
  }
  // A scroll bar appeared: the usable width shrank.
  if (fitted && RowsPerPage() < RowCount()) PostCommand(kCmdTradeArrange);
}

void TradeList::OnQuotes() {
  if (dialog_) PostInternal(dialog_, core::NotifyQuotes);
  RebuildRows();
}

void TradeList::SpanLabel(int row) {
  // On the desktop the profit column is 11, so the label covers columns 0 to 10 and the value
  // keeps its own cell. The span is set only when it differs, as this runs on every rebuild.
  if (columnSpan(row, 0) != cells_.profit) setSpan(row, 0, 1, cells_.profit);
}

void TradeList::Arrange() {
  FitColumns(Desktop() ? SpreadWidths(kDesktopWeights, ClientWidth()) : TradeColumnWidths(ClientWidth()));
}

bool TradeList::RaiseOpenDialog() {
  if (!dialog_) return false;
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
  return true;
}

void TradeList::Adopt(QDialog* dialog) {
  if (!dialog) return;
  dialog_ = dialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // A closed dialog is forgotten (the dialog commands 149 and 152).
  connect(dialog, &QDialog::finished, this, [this, dialog] {
    // Forgetting the dialog at finished, before its deferred deletion, lets the next one open at
    // once; otherwise RaiseOpenDialog would bring the closed one back. The comparison keeps a late
    // signal from an older dialog from dropping a newer one.
    if (dialog_ == dialog) dialog_ = nullptr;
  });
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

void TradeList::OpenNewOrder(int16_t symbolIndex) {
  if (RaiseOpenDialog()) return;
  auto& factory = dialogs_.newOrder;
  if (!factory) return;
  core::SymbolRecord symbol;
  const bool known = securities_.SymbolByIndex(symbolIndex, symbol);
  // The factory gets the address of a local record, so it must copy what the dialog needs before
  // it returns.
  Adopt(factory(this, known ? &symbol : nullptr));
}

void TradeList::OpenCloseTrade(int32_t ticket) {
  if (RaiseOpenDialog()) return;
  core::TradeRecord trade;
  // The trade is looked up again by ticket because it may have gone in the meantime; then nothing
  // opens.
  if (!trades_.FindTrade(ticket, trade) || !dialogs_.closeTrade) return;
  Adopt(dialogs_.closeTrade(this, trade));
}

bool TradeList::SelectedTrade(core::TradeRecord& out) {
  const int row = SelectedIndex();
  if (row < 0 || row >= tradeRows_) return false;
  // This can fail even for a trade row, when the trade has left the table since the last rebuild.
  return trades_.FindTrade(model_.ItemData(row), out);
}

// Modify Order opens Trade for a position, Close Order opens Close Trade; a pending order opens
// Pending Order either way, asked at once to delete for Close Order.
void TradeList::OpenForSelected(bool closing) {
  if (RaiseOpenDialog()) return;
  core::TradeRecord trade;
  if (!SelectedTrade(trade)) return;
  auto& factory = dialogs_;
  if (IsPending(trade)) {
    if (factory.pendingOrder) Adopt(factory.pendingOrder(this, trade, closing));
  } else if (auto& open = closing ? factory.closeTrade : factory.modifyTrade) {
    Adopt(open(this, trade));
  }
}

void TradeList::OnCommand(int id) {
  switch (id) {
    case kCmdTradeNewOrder:
      if (!RaiseOpenDialog() && dialogs_.newOrder) Adopt(dialogs_.newOrder(this, nullptr));
      break;
    case kCmdModifyOrder: OpenForSelected(false); break;
    case kCmdCloseOrder: OpenForSelected(true); break;
    case kCmdTradeArrange: Arrange(); break;
    case kCmdProfitAsPoints:
      // Rebuilding at once shows the profit cells in the new unit without waiting for a quote.
      flags_ ^= kFlagProfitAsPoints;
      RebuildRows();
      break;
    case kCmdShowOnChart: {
      // The value is flipped inside Update, from the settings it hands over, and not from a copy
      // read earlier.
      settings_.Update([](core::ServerSettings& s) { s.SetShowOnChart(s.ShowOnChart() ? 0 : 1); });
      break;
    }
    case kCmdTradeHeader: ToggleHeader(); break;
    case kCmdTradeGrid: ToggleGrid(); break;
    default: break;
  }
}

void TradeList::FillMenu(QMenu& menu) {
  core::TradeRecord trade;
  // The record is filled only when this is true, so the uses below test onTrade before looking at
  // the trade's type.
  const bool onTrade = SelectedTrade(trade);
  AddItem(menu, QStringLiteral("New Order"), kCmdTradeNewOrder, link_.Connected());
  AddItem(menu, QStringLiteral("Modify Order"), kCmdModifyOrder, onTrade);
  AddItem(menu, onTrade && IsPending(trade) ? QStringLiteral("Delete Order") : QStringLiteral("Close Order"),
          kCmdCloseOrder, onTrade);
  // The desktop's alone: the compact menus stay as they are.
  if (Desktop() && onTrade && !IsPending(trade)) AddTrailingStopMenu(menu, context_, this, trade.Ticket());
  menu.addSeparator();
  AddItem(menu, QStringLiteral("Arrange"), kCmdTradeArrange);
  AddCheckItem(menu, QStringLiteral("Profit as Points"), kCmdProfitAsPoints, flags_ & kFlagProfitAsPoints);
  AddCheckItem(menu, QStringLiteral("Show on the Chart"), kCmdShowOnChart, settings_.Get().ShowOnChart() != 0);
  menu.addSeparator();
  AddCheckItem(menu, QStringLiteral("Header"), kCmdTradeHeader, !(flags_ & kFlagHeaderHidden));
  AddCheckItem(menu, QStringLiteral("Grid"), kCmdTradeGrid, flags_ & kFlagGrid);
}

void TradeList::mouseDoubleClickEvent(QMouseEvent* event) {
  GridListCtrl::mouseDoubleClickEvent(event);
  core::TradeRecord trade;
  if (!SelectedTrade(trade)) return;
  // A pending order opens as Modify Order, a position as Close Order.
  OnCommand(IsPending(trade) ? kCmdModifyOrder : kCmdCloseOrder);
}

}  // namespace fw::ui
