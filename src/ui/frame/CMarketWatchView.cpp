/*
 * Shows the Market Watch list, with the feed line above it when there is something to say about
 * the connection. Row numbers in the list double as entry positions in the securities database, so
 * a change to the set of shown symbols is followed by RebuildRows and normally by RefreshPrices,
 * which fills in the changed prices. Quote notifications pass through a frame gate to OnQuotes,
 * which also tells the charts which symbols moved. A 500 ms timer keeps the feed line, the greying
 * and the ages current between notifications.
 */
#include "ui/frame/CMarketWatchView.h"

#include <QDateTime>
#include <QHeaderView>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QToolTip>

#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "ui/chart/ChartWindow.h"
#include "ui/base/FeedLine.h"
#include "ui/base/InternalMessage.h"
#include "ui/dialogs/ShowSymbolDialog.h"
#include "ui/widgets/StatusCommandBar.h"
#include "ui/base/UiFonts.h"
#include "ui/base/UiLink.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {
// The clamp keeps the precision between 0 and 15 whatever the entry carries: 1.1 with 5 digits
// gives "1.10000", and a negative count is treated as 0.
QString Price(double value, int digits) { return QString::number(value, 'f', std::clamp(digits, 0, 15)); }
}  // namespace

// ---- list

MarketWatchList::MarketWatchList(market::SecuritiesDatabase& db, core::SharedServerSettings& settings,
                                 CMarketWatchView* view)
    : GridListCtrl(settings, core::settings_layout::kFlagsMarketWatch, view), db_(db), view_(view) {
  setObjectName(QStringLiteral("marketWatchList"));
  setFont(Tahoma(9));
  verticalHeader()->setDefaultSectionSize(std::max(QFontMetrics(font()).height() + 4, 18));
  model_.AddColumn(QStringLiteral("Symbol"), Qt::AlignLeft);
  model_.AddColumn(QStringLiteral("Bid"), Qt::AlignRight);
  model_.AddColumn(QStringLiteral("Ask"), Qt::AlignRight);
  Arrange();
  RebuildRows();
  PostArrange();
}

// Recreates the rows in the database's order, stopping at the first position without an entry. The
// price cells start empty, so callers follow with RefreshPrices. lastQuotes_ is keyed by name and
// left alone, which lets ages outlive a rebuild.
void MarketWatchList::RebuildRows() {
  model_.Clear();
  market::MarketWatchEntry e;
  for (int i = 0; db_.EntryAt(i, e); ++i) model_.InsertRow(i, FromAnsi(e.Symbol()), 2);
}

void MarketWatchList::RefreshPrices(SymbolSet* moved) {
  // The copy is all that happens under the database's lock; the text is made from it after.
  db_.TakeChanged(changed_);
  // Symbols go into `moved` before their row is looked for, so the charts hear of a quote even if
  // the list has no row for it yet.
  for (const auto& [position, e] : changed_) {
    if (moved) moved->insert(e.Symbol());
    const QString name = FromAnsi(e.Symbol());
    int row = position;
    // Rows follow the list's order; a row count behind the list (a rebuild still to come)
    // falls back to the search by name.
    if (row >= RowCount() || model_.Text(row, 0) != name) {
      row = 0;
      while (row < RowCount() && model_.Text(row, 0) != name) ++row;
      // No row carries this name, so the entry is skipped rather than written over another
      // symbol's prices.
      if (row == RowCount()) continue;
    }
    // Has to be read before the texts are replaced. If 1.1000 / 1.1002 becomes 1.1000 / 1.1000,
    // only the ask text changes, yet the bid cell must be repainted because it now disappears.
    const bool merged = model_.Text(row, 1) == model_.Text(row, 2);
    model_.SetText(row, 1, Price(e.bid, e.digits));
    model_.SetText(row, 2, Price(e.ask, e.digits));
    model_.SetIcon(row, e.direction);
    // A new entry's zeros are no quote.
    if (e.time != 0) lastQuotes_[e.Symbol()] = LastQuote{view_->Link().NowMs(), uint32_t(e.time)};
    // A bid equal to the ask hides itself and the line before the ask: both cells change look
    // even when only one text did.
    if ((model_.Text(row, 1) == model_.Text(row, 2)) != merged)
      viewport()->update(visualRect(model_.index(row, 1)).united(visualRect(model_.index(row, 2))));
  }
}

// The symbol column takes what the others leave, so truncation loses no pixel. A width of 300
// gives 120, 90, 90, or with the age column 90, 81, 81, 48.
void MarketWatchList::Arrange() {
  const int w = ClientWidth();
  if (ageColumn_) {
    const int k = int(w * 0.27), age = int(w * 0.16);
    FitColumns({w - 2 * k - age, k, k, age});
    return;
  }
  const int k = int(w * 0.3);
  FitColumns({w - 2 * k, k, k});
}

// One-way switch: a second call returns at once, which keeps the column from being added twice.
// The rebuild empties the price cells, so the view's constructor refreshes them afterwards.
void MarketWatchList::ShowAgeColumn() {
  if (ageColumn_) return;
  ageColumn_ = true;
  model_.AddColumn(QStringLiteral("Age"), Qt::AlignRight);
  RebuildRows();
  UpdateAges();
  PostArrange();
}

// Integer division drops the remainder: 59 gives "59 s", 60 gives "1 min", 3599 gives "59 min" and
// 7199 gives "1 h". Callers pass no negative value.
QString MarketWatchList::ShortAge(int64_t seconds) {
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 min").arg(seconds / 60);
  return QStringLiteral("%1 h").arg(seconds / 3600);
}

void MarketWatchList::UpdateAges() {
  if (!ageColumn_) return;
  const int64_t now = view_->Link().NowMs();
  for (int row = 0; row < RowCount(); ++row) {
    const auto it = lastQuotes_.find(model_.Text(row, 0).toStdString());
    const QString text = it == lastQuotes_.end() ? QStringLiteral("\u2014")
                                                 : ShortAge(std::max<int64_t>(0, (now - it->second.arrivedMs) / 1000));
    // This runs twice a second, while an age in minutes or hours seldom changes its text;
    // comparing first spares the model needless updates.
    if (model_.Text(row, 3) != text) model_.SetText(row, 3, text);
  }
}

// Builds the context menu from the state at this moment. The entries made by `add` go to the
// view's OnCommand, which owns the database changes; Arrange touches only column widths and stays
// in the list.
void MarketWatchList::FillMenu(QMenu& menu) {
  auto add = [&](const char* text, int id, bool enabled) {
    QAction* a = menu.addAction(QString::fromLatin1(text));
    a->setData(id);
    a->setEnabled(enabled);
    connect(a, &QAction::triggered, view_, [view = view_, id] { view->OnCommand(id); });
    return a;
  };
  const int rows = RowCount();
  // With a row for every symbol there is nothing left to show, so both Show entries are disabled.
  const bool allShown = rows >= db_.SymbolCount();
  add("New Order", kCmdNewOrder, view_->Link().Connected());
  add("View Chart", kCmdViewChart, rows > 0);
  menu.addSeparator();
  add("Hide Symbol", kCmdHideSymbol, SelectedIndex() >= 0);
  add("Hide All Symbols", kCmdHideAll, rows > 0);
  add("Show Symbol...", kCmdShowSymbol, !allShown);
  add("Show All Symbols", kCmdShowAll, !allShown);
  menu.addSeparator();
  QAction* arrange = menu.addAction(QStringLiteral("Arrange"));
  arrange->setData(108);
  connect(arrange, &QAction::triggered, this, [this] { Arrange(); });
  QAction* header = add("Header", kCmdHeader, true);
  header->setCheckable(true);
  // The flag records a hidden header, so the check mark is its inverse; the grid flag below is
  // used as it is.
  header->setChecked(!(flags_ & kFlagHeaderHidden));
  QAction* grid = add("Grid", kCmdGrid, true);
  grid->setCheckable(true);
  grid->setChecked(flags_ & kFlagGrid);
}

// A bid that reads the same as the ask is not drawn, and SuppressGridLeft drops the line between
// the two cells by the same test. Texts are compared, not numbers, so 1.10001 and 1.10002 shown
// with 4 digits count as equal.
bool MarketWatchList::SkipText(int row, int column) const {
  return column == 1 && model_.Text(row, 1) == model_.Text(row, 2);
}

// Without a live connection the prices and ages are greyed, while the symbol names keep their
// normal look.
bool MarketWatchList::Greyed(int, int column) const { return stale_ && column > 0; }

void MarketWatchList::SetStale(bool stale) {
  if (stale == stale_) return;
  stale_ = stale;
  viewport()->update();
}

// The age comes from the local arrival time and the clock time from the quote's own stamp, so a
// server clock that runs differently does not distort the age. A quote that arrived at 10000 ms
// and is looked at when the link's clock reads 12900 is 2 s old.
QString MarketWatchList::QuoteAge(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  const auto it = lastQuotes_.find(model_.Text(row, 0).toStdString());
  if (it == lastQuotes_.end()) return QStringLiteral("No quote yet");
  const int64_t age = std::max<int64_t>(0, (view_->Link().NowMs() - it->second.arrivedMs) / 1000);
  const QString server =
      QDateTime::fromSecsSinceEpoch(int64_t(it->second.serverTime), Qt::UTC).toString(QStringLiteral("HH:mm:ss"));
  return QStringLiteral("Last quote %1 s ago (%2 server time)%3")
      .arg(age)
      .arg(server)
      .arg(stale_ ? QStringLiteral(", not live") : QString());
}

bool MarketWatchList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
      // The text is made when the tip appears, so its age is right at that moment. Passing the
      // cell's rectangle makes Qt hide the tip once the mouse leaves the cell.
      QToolTip::showText(help->globalPos(), QuoteAge(index.row()), viewport(), visualRect(index));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return GridListCtrl::viewportEvent(event);
}

bool MarketWatchList::SuppressGridLeft(int row, int column) const {
  return column == 2 && model_.Text(row, 1) == model_.Text(row, 2);
}

// The base goes first, so ViewChart works with the selection it leaves behind.
void MarketWatchList::mouseDoubleClickEvent(QMouseEvent* event) {
  GridListCtrl::mouseDoubleClickEvent(event);
  view_->ViewChart();
}

// ---- view

CMarketWatchView::CMarketWatchView(const TerminalContext& context, ChartManager* charts, QWidget* parent)
    : QWidget(parent), db_(context.securities), link_(context.link), notices_(context.notices), charts_(charts) {
  setObjectName(QStringLiteral("marketWatch"));
  feedLine_ = new QLabel(this);
  feedLine_->setObjectName(QStringLiteral("feedLine"));
  // Keeps QLabel from reading markup into the status text.
  feedLine_->setTextFormat(Qt::PlainText);
  // A label does not paint its background by default, so without this the palette's window colour
  // set below would not show.
  feedLine_->setAutoFillBackground(true);
  feedLine_->setContentsMargins(4, 1, 4, 1);
  QPalette p = feedLine_->palette();
  p.setColor(QPalette::Window, QColor(255, 230, 230));
  p.setColor(QPalette::WindowText, QColor(128, 0, 0));
  feedLine_->setPalette(p);
  feedLine_->hide();
  // Must exist before the timer and UpdateFeed are set going, as both use list_.
  list_ = new MarketWatchList(db_, context.settings, this);
  list_->setGeometry(rect());
  if (context.layout == FrameLayout::Desktop) list_->ShowAgeColumn();
  list_->RebuildRows();
  list_->RefreshPrices();
  quotes_ = new FrameGate([this] { OnQuotes(); }, this);
  // A refusal is set after the login's notification; the timer catches what no code announces.
  feedTimer_.setInterval(500);
  connect(&feedTimer_, &QTimer::timeout, this, [this] {
    UpdateFeed();
    list_->UpdateAges();
  });
  feedTimer_.start();
  UpdateFeed();
}

// The `ui::` prefix picks the free function; the bare name would find this member and call itself
// without end.
QString CMarketWatchView::FeedLineText(const session::SessionStatus& status) { return ui::FeedLineText(status); }

void CMarketWatchView::UpdateFeed() {
  const session::SessionStatus status = link_.Status();
  list_->SetStale(status.state != session::ConnectionState::Connected);
  const QString text = FeedLineText(status);
  // Nothing is laid out again while both the text and the visibility already fit, which is the
  // usual case on a timer tick. An empty text goes with a hidden line.
  if (text == feedLine_->text() && feedLine_->isHidden() == text.isEmpty()) return;
  feedLine_->setText(text);
  feedLine_->setVisible(!text.isEmpty());
  LayOut();
}

void CMarketWatchView::LayOut() {
  QRect area = rect();
  if (!feedLine_->isHidden()) {
    const int h = feedLine_->sizeHint().height();
    feedLine_->setGeometry(0, 0, area.width(), h);
    // setTop moves only the upper edge. In a view 400 high with a line of 20, the list gets the
    // remaining 380.
    area.setTop(h);
  }
  list_->setGeometry(area);
  list_->PostArrange();
}

void CMarketWatchView::OnQuotes() {
  // The session adds its default symbols to an empty list without a symbols notification; a
  // rebuild in the middle of that would otherwise keep the list short until the next one.
  if (list_->RowCount() != db_.EntryCount()) list_->RebuildRows();
  // Emptied on each pass, so the charts are told only of the symbols in this batch.
  moved_.clear();
  list_->RefreshPrices(&moved_);
  if (charts_) charts_->SymbolsMoved(moved_);
}

void CMarketWatchView::OnCommand(int id) {
  switch (id) {
    case kCmdNewOrder: NewOrder(); break;
    case kCmdViewChart: ViewChart(); break;
    case kCmdHideSymbol: HideSymbol(); break;
    case kCmdHideAll: HideAllSymbols(); break;
    case kCmdShowSymbol: ShowSymbolDialog(); break;
    case kCmdShowAll: ShowAllSymbols(); break;
    case kCmdHeader: list_->ToggleHeader(); break;
    case kCmdGrid: list_->ToggleGrid(); break;
    default: break;
  }
}

// Checks the connection itself, since it is also reached from the command bar and not only from
// the menu. The notification carries the symbol's index, or 0 when the list has no entry at the
// row.
void CMarketWatchView::NewOrder() {
  if (!link_.Connected()) return;
  int row = list_->SelectedIndex();
  if (row < 0) row = 0;
  market::MarketWatchEntry e;
  const long symbolIndex = db_.EntryAt(row, e) ? long(int16_t(e.symbolIndex)) : 0;
  notices_->Post(core::NotifyNewOrder, symbolIndex);
}

// The selected symbol's chart (the first row's when none is selected), brought forward when open.
ChartWindow* CMarketWatchView::ViewChart() {
  if (!charts_) return nullptr;
  int row = list_->SelectedIndex();
  if (row < 0) row = 0;
  market::MarketWatchEntry e;
  // Fails on an empty list, where the fallback to row 0 finds no entry; no chart is opened then.
  if (!db_.EntryAt(row, e)) return nullptr;
  return charts_->Open(e.Symbol());
}

// The selected row is used directly as the database position, so the rows must match the entries
// at this point. If the database refuses, nothing else is touched.
void CMarketWatchView::HideSymbol() {
  const int row = list_->SelectedIndex();
  if (row < 0) return;
  if (!db_.HideSymbolAt(row)) return;
  db_.SetResubscribe();
  list_->RebuildRows();
  list_->RefreshPrices();
  list_->PostArrange();
  // Keeps the selection in place: after hiding row 2 of 5, row 2 is the symbol that followed.
  // After hiding the last one, row 4, row 3 is selected.
  list_->SelectRow(row < list_->RowCount() ? row : list_->RowCount() - 1);
}

void CMarketWatchView::HideAllSymbols() {
  db_.HideAll();
  db_.SetResubscribe();
  list_->RebuildRows();
  list_->PostArrange();
}

void CMarketWatchView::ShowAllSymbols() {
  db_.ShowAll();
  db_.SetResubscribe();
  list_->RebuildRows();
  list_->RefreshPrices();
  list_->PostArrange();
}

void CMarketWatchView::ShowSymbolDialog() {
  // The full qualification is needed because the method's own name hides the dialog class. No
  // rebuild follows here: the dialog posts a symbols notification, and OnInternal rebuilds when it
  // arrives.
  fw::ui::ShowSymbolDialog dialog(db_, *notices_, this);
  dialog.exec();
  // Queued, so the layout is done from the event loop after this method has returned.
  QMetaObject::invokeMethod(
      this, [this] { LayOut(); }, Qt::QueuedConnection);
}

bool CMarketWatchView::event(QEvent* event) {
  if (event->type() == InternalEvent::Type()) {
    auto* e = static_cast<InternalEvent*>(event);
    OnInternal(e->code(), e->param());
    return true;
  }
  return QWidget::event(event);
}

// The parameter is unused, as each code is answered from the current state of the database and the
// link. Codes not listed are ignored, since the frame passes on everything it receives.
void CMarketWatchView::OnInternal(int code, long) {
  switch (code) {
    case core::NotifySymbols:
      list_->RebuildRows();
      list_->RefreshPrices();
      break;
    case core::NotifyQuotes:
      // A flood of ticks is shown once per screen refresh, with the prices of that moment.
      quotes_->Request();
      break;
    case core::NotifyConnection:
      UpdateFeed();
      if (link_.Connected()) list_->PostArrange();
      break;
    case core::NotifyIndicator: UpdateFeed(); break;
    default: break;
  }
}

// The feed line and the list are placed by hand rather than by a QLayout, so each resize has to
// place them again.
void CMarketWatchView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

}  // namespace fw::ui
