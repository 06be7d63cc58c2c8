// The Terminal view and its Trade tab: trade and summary rows from the trade table, the margin
// level warning, profit as points, the context menu's states and dialogs, the tab rules of the
// notifications, the layout above the tabs and the alert timer.
#include <QHeaderView>
#include <numeric>
#include <QTimerEvent>

#include "UiTestSupport.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "support/SymbolFixtures.h"
#include "trading/TradeTable.h"
#include "ui/terminal/CTerminalView.h"
#include "ui/base/FrameGate.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/UiLink.h"

using namespace fw;
using core::AccountRecord;
using core::TradeRecord;

namespace {

// Type codes as the rows below show them: 0 buy, 1 sell, 3 slimit, 4 bstop. The volume is in
// hundredths of a lot, so 250 reads as "2.50". Commission and swap are not set here; a test that
// needs them sets them on the returned record.
TradeRecord Trade(int32_t ticket, int type, const char* symbol, int32_t volume, double open, double close,
                  double profit, int digits = 4) {
  TradeRecord t;
  t.SetI32(TradeRecord::kTicket, ticket);
  t.SetText(TradeRecord::kSymbol, 8, symbol);
  t.SetI16(TradeRecord::kDigits, int16_t(digits));
  t.SetI16(TradeRecord::kType, int16_t(type));
  t.SetI32(TradeRecord::kVolume, volume);
  t.SetF64(TradeRecord::kOpenPrice, open);
  t.SetF64(TradeRecord::kClosePrice, close);
  t.SetF64(TradeRecord::kProfit, profit);
  return t;
}

// By default the call level is 50 and the mode 0, which compares the margin level in percent. A
// filled record like this counts as a known account, while a default-constructed one does not, as
// rowsReusedInPlace relies on.
AccountRecord Account(double balance, double credit, double margin, double freeMargin, int callLevel = 50,
                      uint8_t callMode = 0) {
  AccountRecord a;
  a.SetI32(AccountRecord::kLogin, 500100);
  a.SetText(AccountRecord::kName, 64, "Pat Tester");
  a.SetF64(AccountRecord::kBalance, balance);
  a.SetF64(AccountRecord::kCredit, credit);
  a.SetF64(AccountRecord::kMargin, margin);
  a.SetF64(AccountRecord::kFreeMargin, freeMargin);
  a.SetI32(AccountRecord::kMarginCallLevel, callLevel);
  a.SetMarginCallMode(callMode);
  return a;
}

// Takes one text per row, so comparing the result with a full list also checks the row count and
// the order of the rows.
QStringList Column(ui::GridListCtrl* list, int column) {
  QStringList texts;
  for (int r = 0; r < list->RowCount(); ++r) texts << list->Model().Text(r, column);
  return texts;
}

// Finds an action by the command id kept in its data. It gives null for an id the menu lacks, and
// the callers use the result without a check, so pass only ids that FillMenu adds.
QAction* MenuItem(QMenu& menu, int id) {
  for (QAction* a : menu.actions())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

// What the fake dialog constructors were asked for.
struct Opened {
  QString kind;
  int32_t ticket = 0;
  QString symbol;
  // Tells the two uses of the pending order dialog apart: true when it comes from Close Order,
  // false when it comes from Modify Order or a double tap.
  bool deleteAtOnce = false;
  // The tab in front at the moment the dialog was asked for, which proves that the switch to Trade
  // came before the dialog and not after it.
  int tabWhenOpened = -1;
};

}  // namespace

// Qt Test runs the private slots in order on one object, with init and cleanup around each.
// Members therefore outlive a test, and so does whatever a test leaves in the shared server
// settings; init has to put back what the next test counts on.
class TerminalViewTest : public QObject {
  Q_OBJECT

  int folder_ = 0;
  // The order of these three matters: the table is built on the database and the view on both, so
  // they are created downwards and destroyed upwards.
  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<trading::TradeTable> table_;
  std::unique_ptr<ui::CTerminalView> view_;
  // Belongs to view_ and is valid only as long as that view lives. A test that replaces the view
  // has to go through view_->Trade() afterwards.
  ui::TradeList* list_ = nullptr;
  // Read by the connection hook at each call, so a test changes the state by a plain assignment,
  // without building a new view.
  std::atomic<int> state_{1};
  std::vector<Opened> opened_;

  // Goes through the event queue, as a notification does in the running program, and returns once
  // the queue has been worked off. The queue takes ownership of the event, so it must come from
  // new.
  void Post(int code, long param = 0) {
    QCoreApplication::postEvent(view_.get(), new ui::InternalEvent(code, param));
    QCoreApplication::processEvents();
  }

  // Two positions and a buy stop.
  void ThreeTrades(double margin) {
    // The total profit of these trades is 50.00 − 75.50 = −25.50. A margin of 0 leaves out the
    // margin level row, any other margin used here adds it.
    table_->SetAccount(Account(10000, 0, margin, 9000));
    const TradeRecord trades[] = {Trade(11, 0, "EURUSD", 100, 1.2000, 1.2050, 50.0),
                                  Trade(12, 1, "GBPUSD", 250, 1.5000, 1.5030, -75.5),
                                  Trade(13, 4, "USDCHF", 10, 0.9500, 0.9400, 0)};
    // A failed QVERIFY leaves only this helper. The calling test runs on, although it is already
    // marked as failed.
    QVERIFY(table_->SetTrades(trades, 3));
  }

  // Stands in for all the dialog constructors: it notes the request and returns an empty dialog,
  // which the list then holds as its open one.
  QDialog* Fake(const QString& kind, int32_t ticket, const QString& symbol, bool deleteAtOnce) {
    opened_.push_back({kind, ticket, symbol, deleteAtOnce, view_->CurrentTab()});
    // The list is the parent, so a dialog that a test leaves open goes away with the view.
    auto* d = new QDialog(list_);
    d->setObjectName(kind);
    return d;
  }

 private slots:
  void init() {
    // The hook captures this object and stays installed between tests; it reads state_, which
    // lives as long as the test object.
    test::TestLink().connectionState = [this] { return session::ConnectionState(state_.load()); };
    state_ = 1;
    auto& shared = core::SharedServerSettings::Instance();
    auto settings = shared.Get();
    // The settings are a singleton, and a view writes its display flags there when it is
    // destroyed. Without this reset, a test that toggles Profit as Points or Show on the Chart
    // would change the start of the next one. It must come before the view is built, because the
    // lists take their flags over at that point.
    settings.SetWord(core::settings_layout::kFlagsTrade, core::kDefaultListFlags);
    settings.SetShowOnChart(1);
    shared.Set(settings);
    // A new folder number for each test keeps the files of an earlier database out of this one.
    db_ = test::MakeDatabase(core::ProfilesFolder() / std::to_string(++folder_));
    table_ = std::make_unique<trading::TradeTable>(*db_);
    ui::TerminalContext context = test::ContextOf(*db_, *table_);
    // A reference, so that the fakes land in the context itself; they have to be in place before
    // the view is built from it.
    auto& f = context.tradeDialogs;
    // The symbol pointer is null when New Order is opened without a symbol, and is then noted as
    // an empty name.
    f.newOrder = [this](QWidget*, const core::SymbolRecord* s) {
      return Fake("newOrder", 0, s ? QString::fromStdString(s->Name()) : QString(), false);
    };
    f.modifyTrade = [this](QWidget*, const TradeRecord& t) { return Fake("trade", t.Ticket(), {}, false); };
    f.pendingOrder = [this](QWidget*, const TradeRecord& t, bool del) { return Fake("pending", t.Ticket(), {}, del); };
    f.closeTrade = [this](QWidget*, const TradeRecord& t) { return Fake("close", t.Ticket(), {}, false); };
    view_ = std::make_unique<ui::CTerminalView>(context);
    view_->resize(320, 400);
    view_->show();
    list_ = view_->Trade();
    // The double taps are sent to positions taken from the laid-out rows, so the window has to be
    // up before a test starts.
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    opened_.clear();
  }
  void cleanup() {
    // The view goes first, since it works on the table and the database and still writes its flags
    // back while it is being destroyed.
    view_.reset();
    table_.reset();
    db_.reset();
  }

  void tradeAndSummaryRows() {
    ThreeTrades(0);
    Post(core::NotifyTrades);
    // Three trades and six summary rows.
    QCOMPARE(list_->RowCount(), 9);  // no margin: no margin level row
    QCOMPARE(Column(list_, 0), QStringList({"buy", "sell", "bstop",
                                            "Profit:", "Balance:", "Credit:", "Equity:", "Margin:", "Free margin:"}));
    QCOMPARE(Column(list_, 1), QStringList({"1.00", "2.50", "0.10", "", "", "", "", "", ""}));
    QCOMPARE(Column(list_, 2), QStringList({"eurusd", "gbpusd", "usdchf", "", "", "", "", "", ""}));
    // The free margin is the account record's as the trade table keeps it.
    AccountRecord kept;
    // The table may hold another free margin than the 9000 passed in, so the expected text is made
    // from the record it gives back. Equity is balance plus credit plus total profit: 10000 + 0 −
    // 25.50 = 9974.50.
    table_->GetAccount(kept);
    QCOMPARE(Column(list_, 3), QStringList({"50.00", "-75.50", "", "-25.50", "10000.00", "0", "9974.50", "0",
                                            QString::asprintf("%.0f", kept.FreeMargin())}));
    // 7 marks an open position, 8 a pending order, 1 a total below zero and 2 the other summary
    // rows.
    const int icons[] = {7, 7, 8, 1, 2, 2, 2, 2, 2};
    for (int r = 0; r < 9; ++r) QCOMPARE(list_->Model().Icon(r), icons[r]);
    // The item data of a trade row is its ticket; a summary row has 0, which is how it differs
    // from a trade.
    QCOMPARE(list_->Model().ItemData(0), 11);
    QCOMPARE(list_->Model().ItemData(2), 13);
    QCOMPARE(list_->Model().ItemData(3), 0);
    // The same trades with margin: the level row makes ten.
    ThreeTrades(250);
    Post(core::NotifyTrades);
    QCOMPARE(list_->RowCount(), 10);
    QCOMPARE(list_->Model().Text(9, 0), QStringLiteral("Margin level:"));
    // Equity over margin: 9974.50 / 250 = 39.898, shown with one decimal as 3989.8%.
    QCOMPARE(list_->Model().Text(9, 3), QStringLiteral("3989.8%"));

    // With margin the level row follows; commission and swap count in the total.
    table_->SetAccount(Account(10000, 500, 2000, 8000));
    // The total is 50 − 7 − 3 = 40.00, the equity 10000 + 500 + 40 = 10540.00 and the level 10540
    // / 2000 = 527.0%.
    TradeRecord withCosts = Trade(11, 0, "EURUSD", 100, 1.2000, 1.2050, 50.0);
    withCosts.SetF64(TradeRecord::kCommission, -7);
    withCosts.SetF64(TradeRecord::kSwap, -3);
    QVERIFY(table_->SetTrades(&withCosts, 1));
    Post(core::NotifyTrades);
    QCOMPARE(list_->RowCount(), 8);
    QCOMPARE(Column(list_, 0).mid(1),
             QStringList({"Profit:", "Balance:", "Credit:", "Equity:", "Margin:", "Free margin:", "Margin level:"}));
    table_->GetAccount(kept);
    QCOMPARE(Column(list_, 3).mid(1), QStringList({"40.00", "10000.00", "500", "10540.00", "2000",
                                                   QString::asprintf("%.0f", kept.FreeMargin()), "527.0%"}));
    QCOMPARE(list_->Model().Icon(1), 0);  // a positive total
  }

  // Each case has the same equity and margin and varies only the call level and its mode, so a
  // changed label can come from nothing else. The pairs sit right at the limit, where a "<" in
  // place of a "<=" would show.
  void marginLevelWarning() {
    struct Case {
      double balance;
      int callLevel;
      uint8_t mode;
      const char* label;
    };
    // Margin 250, equity 1000: the level is 400 %.
    const Case cases[] = {
        {1000, 500, 0, "[warning] Margin level:"},  // 400 is not above 500
        {1000, 400, 0, "[warning] Margin level:"},  // equal is not above
        {1000, 399, 0, "Margin level:"},
        {1000, 999, 1, "Margin level:"},  // mode 1 compares the equity, 1000
        {1000, 1000, 1, "[warning] Margin level:"},
    };
    for (const Case& c : cases) {
      table_->SetAccount(Account(c.balance, 0, 250, 750, c.callLevel, c.mode));
      // A count of 0 empties the table. With no trades the equity equals the balance, and the
      // level row is the seventh, at index 6.
      QVERIFY(table_->SetTrades(nullptr, 0));
      Post(core::NotifyTrades);
      QCOMPARE(list_->RowCount(), 7);
      QCOMPARE(list_->Model().Text(6, 0), QString::fromLatin1(c.label));
      QCOMPARE(list_->Model().Text(6, 3), QStringLiteral("400.0%"));
    }
  }

  // When the row count stays the same, the rows are not built anew, so each cell, icon and item
  // data has to be written again, empty texts included. Otherwise the old "50.00" would stay in
  // row 0 beside a pending order.
  void rowsReusedInPlace() {
    ThreeTrades(0);
    Post(core::NotifyTrades);
    // Same row count, another trade in row 0: a pending order's profit cell is empty.
    const TradeRecord trades[] = {Trade(21, 3, "EURUSD", 100, 1.3000, 1.2050, 0),
                                  Trade(12, 1, "GBPUSD", 250, 1.5000, 1.5030, -75.5),
                                  Trade(13, 0, "USDCHF", 10, 0.9500, 0.9520, 2.1)};
    QVERIFY(table_->SetTrades(trades, 3));
    // A quote notification is enough to bring in changed trades too, not just new prices.
    Post(core::NotifyQuotes);
    QCOMPARE(list_->RowCount(), 9);
    QCOMPARE(Column(list_, 0).mid(0, 3), QStringList({"slimit", "sell", "buy"}));
    QCOMPARE(Column(list_, 3).mid(0, 3), QStringList({"", "-75.50", "2.10"}));
    QCOMPARE(list_->Model().ItemData(0), 21);
    QCOMPARE(list_->Model().Icon(0), 8);
    // The buy stop of ticket 13 became a position: its row says so.
    QCOMPARE(list_->Model().Icon(2), 7);

    // No account known: the rows stay as they are.
    table_->SetAccount(AccountRecord());
    // A rebuild from the emptied table could not give nine rows, so the count below shows that the
    // update was skipped.
    QVERIFY(table_->SetTrades(nullptr, 0));
    Post(core::NotifyTrades);
    QCOMPARE(list_->RowCount(), 9);
  }

  void profitAsPoints() {
    db_->ReplaceSymbols({test::MakeSymbol("EURUSD", 1, 4), test::MakeSymbol("USDJPY", 3, 2), [] {
                           test::SymbolInfo i;
                           i.name = "USDSEK";
                           i.symbolIndex = 5;
                           // USDSEK is the inverted symbol: its buy gains when the price falls.
                           i.invertedQuotes = 1;
                           return test::MakeSymbol(i);
                         }()});
    table_->SetAccount(Account(1000, 0, 0, 1000));
    const TradeRecord trades[] = {
        Trade(31, 0, "EURUSD", 100, 1.2000, 1.2050, 50), Trade(32, 1, "USDJPY", 100, 110.00, 110.25, -22.7, 2),
        Trade(33, 0, "USDSEK", 100, 9.5000, 9.4800, 21.1), Trade(34, 2, "EURUSD", 100, 1.1000, 1.2050, 0)};
    QVERIFY(table_->SetTrades(trades, 4));
    Post(core::NotifyTrades);
    QCOMPARE(Column(list_, 3).mid(0, 4), QStringList({"50.00", "-22.70", "21.10", ""}));
    {
      QMenu menu;
      // The check marks are set while the menu is filled, so a new menu is needed to see a state
      // after a command has changed it.
      list_->FillMenu(menu);
      QVERIFY(!MenuItem(menu, ui::kCmdProfitAsPoints)->isChecked());
      MenuItem(menu, ui::kCmdProfitAsPoints)->trigger();
    }
    QCOMPARE(list_->Flags() & ui::kFlagProfitAsPoints, ui::kFlagProfitAsPoints);
    // A buy gains close − open, a sell open − close, an inverted symbol the other way round.
    QCOMPARE(Column(list_, 3).mid(0, 4), QStringList({"50", "-25", "200", ""}));
    // 50 − 22.70 + 21.10 = 48.40; points of different symbols cannot be added up.
    QCOMPARE(list_->Model().Text(4, 3), QStringLiteral("48.40"));  // the total stays in money
    QMenu menu;
    list_->FillMenu(menu);
    QVERIFY(MenuItem(menu, ui::kCmdProfitAsPoints)->isChecked());
  }

  // Two independent rules: New Order follows the connection alone and is enabled only in state 1
  // here, while Modify and Close follow the row alone and need a trade. Case {2, 0} shows both at
  // once, with New Order off and Delete Order still on.
  void menuStatesFollowTheSelection() {
    ThreeTrades(0);
    Post(core::NotifyTrades);
    struct Case {
      int row;
      int connection;
      bool newOrder;
      bool modify;
      const char* closeText;
    };
    const Case cases[] = {
        {-1, 1, true, false, "Close Order"}, {0, 1, true, true, "Close Order"},
        {2, 0, false, true, "Delete Order"}, {4, 1, true, false, "Close Order"},  // the Balance row
        {8, 2, false, false, "Close Order"},
    };
    for (const Case& c : cases) {
      state_ = c.connection;
      // Row −1 stands for no selection.
      list_->SelectRow(c.row);
      QMenu menu;
      list_->FillMenu(menu);
      QCOMPARE(MenuItem(menu, ui::kCmdTradeNewOrder)->isEnabled(), c.newOrder);
      QCOMPARE(MenuItem(menu, ui::kCmdModifyOrder)->isEnabled(), c.modify);
      QCOMPARE(MenuItem(menu, ui::kCmdCloseOrder)->isEnabled(), c.modify);
      QCOMPARE(MenuItem(menu, ui::kCmdCloseOrder)->text(), QString::fromLatin1(c.closeText));
    }
    // The last case left row 8, a summary row, selected, hence "Close Order" in the list of texts.
    QMenu menu;
    list_->FillMenu(menu);
    QStringList texts;
    for (QAction* a : menu.actions())
      if (!a->isSeparator()) texts << a->text();
    QCOMPARE(texts, QStringList({"New Order", "Modify Order", "Close Order", "Arrange", "Profit as Points",
                                 "Show on the Chart", "Header", "Grid"}));
    QVERIFY(MenuItem(menu, ui::kCmdShowOnChart)->isChecked());
    QVERIFY(!MenuItem(menu, ui::kCmdTradeHeader)->isChecked());
    QVERIFY(MenuItem(menu, ui::kCmdTradeGrid)->isChecked());
    MenuItem(menu, ui::kCmdShowOnChart)->trigger();
    // This choice goes to the shared settings at once, unlike the display flags, which are checked
    // there only after the view is gone.
    QCOMPARE(core::SharedServerSettings::Instance().Get().ShowOnChart(), 0);
  }

  void commandsOpenOneDialogAtATime() {
    ThreeTrades(0);
    Post(core::NotifyTrades);
    list_->SelectRow(2);  // the buy stop
    // On a pending order, Close Order opens the pending order dialog with the delete request set,
    // not the close dialog.
    list_->OnCommand(ui::kCmdCloseOrder);
    QCOMPARE(opened_.size(), size_t(1));
    QCOMPARE(opened_[0].kind, QStringLiteral("pending"));
    QCOMPARE(opened_[0].ticket, 13);
    QVERIFY(opened_[0].deleteAtOnce);
    QVERIFY(list_->OpenDialog());
    // While it is open every other command only brings it forward.
    list_->SelectRow(0);
    list_->OnCommand(ui::kCmdModifyOrder);
    Post(core::NotifyNewOrder, 1);
    QCOMPARE(opened_.size(), size_t(1));
    list_->OpenDialog()->reject();
    QCoreApplication::processEvents();
    QVERIFY(!list_->OpenDialog());

    struct Case {
      int row;
      int command;
      const char* kind;
      int32_t ticket;
    };
    // A command of −1 means a double tap, and a null kind means that no dialog may open. A double
    // tap closes a position but modifies a pending order. Row 5 is a summary row and has no trade
    // to act on.
    const Case cases[] = {{0, ui::kCmdModifyOrder, "trade", 11},
                          {0, ui::kCmdCloseOrder, "close", 11},
                          {2, ui::kCmdModifyOrder, "pending", 13},
                          {1, -1, "close", 12},  // double tap
                          {2, -1, "pending", 13},
                          {5, ui::kCmdModifyOrder, nullptr, 0}};
    for (const Case& c : cases) {
      opened_.clear();
      list_->SelectRow(c.row);
      if (c.command > 0) {
        list_->OnCommand(c.command);
      } else {
        // visualRect gives viewport coordinates, so the click must go to the viewport and not to
        // the list itself.
        const QRect r = list_->visualRect(list_->Model().index(c.row, 1));
        QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, r.center());
      }
      if (!c.kind) {
        QVERIFY(opened_.empty());
        continue;
      }
      QCOMPARE(opened_.size(), size_t(1));
      QCOMPARE(opened_[0].kind, QString::fromLatin1(c.kind));
      QCOMPARE(opened_[0].ticket, c.ticket);
      QVERIFY(!opened_[0].deleteAtOnce);
      // Destroyed without being accepted or rejected first: the list must notice this as well, or
      // it would keep a dangling pointer and the next case would open nothing.
      delete list_->OpenDialog();
      QVERIFY(!list_->OpenDialog());
    }
    // The Trade dialog's Close button: Close Trade for its trade.
    opened_.clear();
    list_->OpenCloseTrade(12);
    QCOMPARE(opened_.size(), size_t(1));
    QCOMPARE(opened_[0].kind, QStringLiteral("close"));
    QCOMPARE(opened_[0].ticket, 12);
  }

  void quotesReachTheOpenDialog() {
    ThreeTrades(0);
    Post(core::NotifyTrades);
    // The parameter is a symbol index, as in the New Order notification.
    list_->OpenNewOrder(1);
    QDialog* dialog = list_->OpenDialog();
    QVERIFY(dialog);
    struct Watcher : QObject {
      int quotes = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == ui::InternalEvent::Type() && static_cast<ui::InternalEvent*>(e)->code() == core::NotifyQuotes)
          ++quotes;
        // False lets the event go on to the dialog; the filter only counts.
        return false;
      }
    } watcher;
    dialog->installEventFilter(&watcher);
    table_->SetAccount(Account(10000, 0, 0, 8500));
    Post(core::NotifyQuotes);
    // A second pass over the queue, which also delivers an event that was posted to the dialog
    // during the first one.
    QCoreApplication::processEvents();
    QCOMPARE(watcher.quotes, 1);
    // The rows behind the dialog are kept up to date as well.
    QCOMPARE(list_->Model().Text(8, 3), QStringLiteral("8500"));
    dialog->removeEventFilter(&watcher);
  }

  // A flood of repriced ticks: the Trade tab is rebuilt and painted about once per screen
  // refresh, and shows the profit and equity of the last price when the burst is over.
  void aBurstOfRepricingIsPaintedOncePerRefresh() {
    ThreeTrades(0);
    Post(core::NotifyTrades);
    constexpr int kChanges = 10000;
    // The viewport is watched because an item view paints there. Each change reprices the table
    // directly and then posts one quote notification, so 10000 notifications have to melt into a
    // few paints.
    test::ExpectPaintsBounded(
        list_->viewport(), kChanges, ui::ScreenRefreshMs(),
        [&](int i) {
          // The price climbs by one point per step and starts again after 500. The last step is i
          // = 9999, and 9999 % 500 = 499 gives 1.2000 + 0.0499 = 1.2499.
          const core::PriceUpdate update{1000 + i, "EURUSD", 1.2000 + 0.0001 * (i % 500), 1.2002 + 0.0001 * (i % 500)};
          table_->RepriceTrades(&update, 1);
        },
        [&] { QCoreApplication::postEvent(view_.get(), new ui::InternalEvent(core::NotifyQuotes, 0)); });
    // A failed check inside the helper returns only from the helper, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed()) return;
    // The last price is 1.2499: the 1-lot buy from 1.2000 stands at 499 points.
    list_->OnCommand(ui::kCmdProfitAsPoints);
    QCOMPARE(list_->Model().Text(0, 3), QStringLiteral("499"));
    // The command is a toggle: the second call brings the money back, which must match the profit
    // the table worked out for the last price.
    list_->OnCommand(ui::kCmdProfitAsPoints);
    TradeRecord buy;
    QVERIFY(table_->FindTrade(11, buy));
    QCOMPARE(list_->Model().Text(0, 3), QString::asprintf("%.2lf", buy.Profit()));
  }

  void mailAndNewOrderBringTheirTabsForward() {
    view_->SelectTab(ui::kTabHistory);
    Post(core::NotifyMail);
    QCOMPARE(view_->CurrentTab(), ui::kTabMailbox);
    QVERIFY(view_->Mailbox()->isVisible());
    QVERIFY(!view_->History()->isVisible());
    // Already in front: nothing changes.
    int changes = 0;
    // The connection ends with this object. It is declared after the counter and so destroyed
    // before it, which keeps the lambda from writing to a counter that is gone.
    QObject context;
    connect(view_->Tabs(), &QTabBar::currentChanged, &context, [&changes] { ++changes; });
    Post(core::NotifyMail);
    QCOMPARE(changes, 0);
    QCOMPARE(view_->CurrentTab(), ui::kTabMailbox);

    // New Order from the Market Watch while the Alerts tab is in front: Trade first, then the dialog.
    view_->SelectTab(ui::kTabAlerts);
    Post(core::NotifyNewOrder, 2);
    QCOMPARE(view_->CurrentTab(), ui::kTabTrade);
    QVERIFY(list_->isVisible());
    QVERIFY(!view_->Alerts()->isVisible());
    QCOMPARE(opened_.size(), size_t(1));
    QCOMPARE(opened_[0].kind, QStringLiteral("newOrder"));
    QCOMPARE(opened_[0].symbol, QStringLiteral("GBPUSD"));
    QCOMPARE(opened_[0].tabWhenOpened, ui::kTabTrade);
    // Only one dialog can be open at a time; if this one stayed, the next notification would just
    // bring it forward.
    delete list_->OpenDialog();
    // An unknown index opens New Order with no symbol.
    Post(core::NotifyNewOrder, 77);
    QCOMPARE(opened_.size(), size_t(2));
    QVERIFY(opened_[1].symbol.isEmpty());
    delete list_->OpenDialog();
    // Other codes change nothing.
    Post(core::NotifyNews);
    // 99 stands for a code the view does not handle.
    Post(99);
    QCOMPARE(view_->CurrentTab(), ui::kTabTrade);
  }

  void tabsShowTheirLists() {
    QCOMPARE(view_->Tabs()->count(), 5);
    QStringList texts;
    for (int i = 0; i < 5; ++i) texts << view_->Tabs()->tabText(i);
    QCOMPARE(texts, QStringList({"Trade", "History", "News", "Alerts", "Mailbox"}));
    QCOMPARE(view_->CurrentTab(), ui::kTabTrade);
    for (int tab = 0; tab < ui::kTabCount; ++tab) {
      // Exactly one list may be visible after each switch, so every list is checked against every
      // tab.
      view_->Tabs()->setCurrentIndex(tab);  // as a tap on the tab does
      for (int other = 0; other < ui::kTabCount; ++other) QCOMPARE(view_->ListAt(other)->isVisible(), other == tab);
    }
    QCOMPARE(view_->News()->Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Subject"));
    QCOMPARE(view_->Alerts()->Model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("Counter"));
  }

  void listsEndAboveTheTabsAndFollowTheSize() {
    view_->resize(400, 300);
    QCoreApplication::processEvents();
    const int t = view_->Tabs()->tabRect(0).height();
    QVERIFY(t > 0);
    // QRect::bottom() is top + height − 1, so this says that the tab bar touches the lower edge.
    QCOMPARE(view_->Tabs()->geometry().bottom(), view_->height() - 1);
    // Two pixels stay free between the lists and the tabs. Hidden lists are sized too, so a tab
    // switch needs no new layout.
    for (int tab = 0; tab < ui::kTabCount; ++tab)
      QCOMPARE(view_->ListAt(tab)->geometry(), QRect(0, 0, 400, 300 - t - 2));
    // Every list, shown or hidden, fits its columns to the new width.
    auto widths = [](ui::GridListCtrl* list) {
      std::vector<int> w;
      for (int c = 0; c < list->Model().columnCount(); ++c) w.push_back(list->columnWidth(c));
      return w;
    };
    for (int tab = 0; tab < ui::kTabCount; ++tab) {
      ui::GridListCtrl* list = view_->ListAt(tab);
      const std::vector<int> w = widths(list);
      // The widths must add up to the client width exactly, with no gap and no scrolling from
      // rounding.
      QCOMPARE(std::accumulate(w.begin(), w.end(), 0), list->ClientWidth());
    }
    const int w = view_->Trade()->ClientWidth();
    // One column takes what the integer divisions leave over. With a client width of 398, Trade
    // has 99, 79, 99 and 121, Mailbox 176 and 222, Alerts 132, 167 and 99, where the middle column
    // takes the rest.
    QCOMPARE(widths(view_->Trade()), (std::vector<int>{w / 4, w / 5, w / 4, w - w / 5 - 2 * (w / 4)}));
    const int mw = view_->Mailbox()->ClientWidth();
    QCOMPARE(widths(view_->Mailbox()), (std::vector<int>{mw * 4 / 9, mw - mw * 4 / 9}));
    const int aw = view_->Alerts()->ClientWidth();
    QCOMPARE(widths(view_->Alerts()), (std::vector<int>{aw / 3, aw - aw / 3 - aw / 4, aw / 4}));
  }

  // Alerts must be checked even when their tab is behind another one and the view is tiny. A
  // hand-made timer event with the view's own timer id makes the tick come at a known moment.
  void alertTimerPostsTheCheckWhileHidden() {
    QVERIFY(view_->AlertTimerId() > 0);
    view_->SelectTab(ui::kTabTrade);
    view_->resize(100, 40);
    QTimerEvent tick(view_->AlertTimerId());
    const int before = view_->Alerts()->ChecksRun();
    // sendEvent runs the handler before it returns, so a check run directly inside it would
    // already be counted on the next line.
    QCoreApplication::sendEvent(view_.get(), &tick);
    QCOMPARE(view_->Alerts()->ChecksRun(), before);  // posted, not run inside the handler
    QCoreApplication::processEvents();
    QCOMPARE(view_->Alerts()->ChecksRun(), before + 1);
    // The real timer keeps going too.
    QTRY_VERIFY_WITH_TIMEOUT(view_->Alerts()->ChecksRun() >= before + 2, 5000);
  }

  void displayFlagsGoBackToTheSettings() {
    // Both commands flip one flag each in the Trade word, and the Mailbox command flips one in its
    // own word. The History word is not touched and has to keep its default.
    list_->OnCommand(ui::kCmdProfitAsPoints);
    list_->OnCommand(ui::kCmdTradeHeader);
    QVERIFY(!list_->horizontalHeader()->isHidden());
    view_->Mailbox()->OnCommand(32828);  // Mailbox "Grid"
    // Destroying the view is what writes the flags back. From here on list_ points to a deleted
    // list, so the lines below use the new view.
    view_.reset();
    const auto s = core::SharedServerSettings::Instance().Get();
    QCOMPARE(s.Word(core::settings_layout::kFlagsTrade), 0x30);
    QCOMPARE(s.Word(core::settings_layout::kFlagsMailbox), 0x100);
    QCOMPARE(s.Word(core::settings_layout::kFlagsHistory), core::kDefaultListFlags);
    // The next list of the run takes them over.
    view_ = std::make_unique<ui::CTerminalView>(test::ContextOf(*db_, *table_));
    QCOMPARE(view_->Trade()->Flags(), 0x30);
    QCOMPARE(view_->Mailbox()->Flags(), 0x100);
  }
};

// The class with Q_OBJECT lives in this source file, so the moc output has to be included here,
// after the class definition.
FW_UI_TEST_MAIN(TerminalViewTest)
#include "tst_TerminalView.moc"
