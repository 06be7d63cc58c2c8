// The History tab against scripted servers: code 9 loads the closed trades of the current period
// over a connection of the list's own, rows sorted by their time with equal times in received
// order, the three totals, the period menu (a period chosen during a load changes nothing), "View"
// and its greyed states, and the History Trade dialog's fields and label switches.
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "support/FakeServer.h"
#include "UiTestSupport.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "link/MessageBytes.h"
#include "link/ServerReplies.h"
#include "support/SymbolFixtures.h"
#include "trading/TradeTable.h"
#include "ui/terminal/CTerminalView.h"
#include "ui/dialogs/HistoryTradeDialog.h"
#include "ui/base/InternalMessage.h"

using namespace fw;
using core::TradeRecord;
using session::test::FakeServer;
using session::test::Peer;

namespace {

// Drives the History list of a whole terminal view against a server scripted in the same process.
// A server test fills a Script, starts a FakeServer whose handler calls Script::Serve, stores that
// server's port in the shared settings and only then opens the view, since the list takes its
// period from there. A load starts from a posted code 9 or from a period in the menu and ends
// later in the event loop, so the tests wait for row counts and Loading() rather than read them at
// once. The dialog test needs no server.
constexpr int kBuy = 0, kSell = 1, kBuyLimit = 2, kBalance = 6, kCredit = 7;

// 2000-02-29 00:00:00 and 2001-01-01 00:00:00 UTC: a leap day and a year change.
constexpr int32_t kLeapDay = 951782400;
constexpr int32_t kNewYear = 978307200;

// Volume and open price are not parameters: the 1.50 lots and the price 1.2345 in the expected
// texts come with the fixture's record. Balance and credit entries pass closeTime 0, so openTime
// is the only time they carry.
TradeRecord Closed(int32_t ticket, int type, int32_t openTime, int32_t closeTime, double profit,
                   const std::string& symbol = "EURUSD", double commission = 0, double swap = 0) {
  return test::MakeClosedTrade(ticket, symbol, int16_t(type), openTime, closeTime, profit, commission, swap);
}

// Close times 10, 5, 5, a balance at 7 and a credit at 12, as the server might send them.
std::vector<TradeRecord> Received() {
  // Sorted, these become tickets 102, 103, 104, 101, 105 with times 5, 5, 7, 10, 12. A trade
  // counts by its close time, a balance or credit by its open time; taken by its close time of 0
  // the balance would come first. Tests that pick a row by number depend on this order.
  return {Closed(101, kBuy, 1, 10, 30.0, "EURUSD", -2.0, -1.0), Closed(102, kSell, 2, 5, -10.0, "GBPUSD"),
          Closed(103, kBuyLimit, 3, 5, 0.0, "USDCHF"), Closed(104, kBalance, 7, 0, 1000.0, ""),
          Closed(105, kCredit, 12, 0, 500.0, "")};
}

// What the scripted server was asked, and the replies it should give, shared with its thread.
struct Script {
  // Serve runs on the server's thread while the test reads on its own. The tests fill `replies`
  // without the lock, which holds only because they do it before the server exists. Declare a
  // Script before the FakeServer whose handler refers to it: locals die in reverse order, so the
  // server must go first.
  std::mutex mutex;
  std::vector<link::ClosedTradesRequest> requests;  // guarded by mutex
  std::vector<std::vector<TradeRecord>> replies;    // guarded by mutex; one per connection
  std::atomic<bool> hold{false};                    // the next reply waits for release
  // Serve does not clear this, so once it is set a later held reply would go out without waiting.
  std::atomic<bool> release{false};
  // Raised after the request is recorded and before any hold, so a test that sees n here finds n
  // entries in Requests().
  std::atomic<int> asked{0};

  // Returns a copy, so the caller can compare it after the lock is gone.
  std::vector<link::ClosedTradesRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex);
    return requests;
  }

  // Handles one connection: login, one closed-trades request, one reply. `index` is the
  // connection's number from 0 and picks the reply. A failed login or another kind of message ends
  // it early, with nothing recorded or counted.
  void Serve(Peer& peer, int index) {
    if (!peer.AcceptLogin()) return;
    auto request = peer.Read();
    if (!request || !std::holds_alternative<link::ClosedTradesRequest>(*request)) return;
    std::vector<TradeRecord> reply;
    {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(std::get<link::ClosedTradesRequest>(*request));
      // A connection beyond the scripted replies is left with an empty one and so gets the failing
      // answer below, the same as an explicit {} entry.
      if (size_t(index) < replies.size()) reply = replies[size_t(index)];
    }
    ++asked;
    // The test can act while the list is in the middle of its load. The limit ends the wait if a
    // test stops early and never sets release.
    if (hold.load()) session::test::WaitUntil([this] { return release.load(); }, 20);
    if (reply.empty()) {
      peer.Send(std::vector<uint8_t>{0, 0, 0, 0});  // no records: the request fails
    } else {
      peer.Send(link::BuildClosedTradesReply(reply));
    }
    peer.DrainUntilClosed();
  }
};

// The settings are shared by the whole process, so what one test leaves behind reaches the next:
// the period test ends with period 2 stored. Writing flags and period each time gives every server
// test a known start. Call it after the server is up, for its port, and before OpenView.
void StoreAccount(int port, int period = 0) {
  auto& shared = core::SharedServerSettings::Instance();
  core::ServerSettings s = shared.Get();
  s.SetHost("127.0.0.1");
  s.SetPort(port);
  s.SetAccount(session::test::kAccount);
  s.SetPassword(session::test::kPassword);
  s.SetWord(core::settings_layout::kFlagsHistory, core::kDefaultListFlags);
  s.SetWord(core::settings_layout::kHistoryTab, period);
  shared.Set(s);
}

// Matches the whole text and gives null if no item has it; callers use the result unchecked, so
// the text must be exact.
QAction* MenuItem(QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  return nullptr;
}

// The four columns are type, lots, symbol and profit, the last also holding the amount of a total.
QStringList Row(ui::GridListCtrl* list, int row) {
  QStringList cells;
  for (int c = 0; c < 4; ++c) cells << list->Model().Text(row, c);
  return cells;
}

// A missing label yields a marker text naming it, which keeps it apart from a label that is there
// but empty, as the balance case expects for most fields.
QString Field(QDialog* d, const char* name) {
  auto* label = d->findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

}  // namespace

class HistoryTabTest : public QObject {
  Q_OBJECT

  int folder_ = 0;
  // The table is built on the database and the view on both, so they are declared in that order:
  // members are destroyed in reverse, the view first.
  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<trading::TradeTable> table_;
  std::unique_ptr<ui::CTerminalView> view_;

  // Goes through view_, so it may be called only between OpenView and view_.reset().
  ui::HistoryList* List() const { return view_->History(); }

  // Each call uses a new numbered profile folder, so a view opened later in the run does not find
  // an earlier one's database files. The tab has to be in front because the row clicks aim at the
  // list's visible rectangles.
  void OpenView() {
    db_ = test::MakeDatabase(core::ProfilesFolder() / std::to_string(++folder_));
    table_ = std::make_unique<trading::TradeTable>(*db_);
    view_ = std::make_unique<ui::CTerminalView>(test::ContextOf(*db_, *table_));
    view_->resize(320, 400);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    // The user brings the History tab forward.
    QTabBar* tabs = view_->Tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(ui::kTabHistory).center());
    QTRY_VERIFY(List()->isVisible());
  }

  // Posting only queues the event, which Qt then owns and deletes; the load starts once the event
  // loop runs, inside the QTRY waits.
  void NotifyHistory() { QCoreApplication::postEvent(view_.get(), new ui::InternalEvent(core::NotifyHistory, 0)); }

  // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
  // widget.
  void ClickRow(int row) {
    const QRect r = List()->visualRect(List()->Model().index(row, 1));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
  }

 private slots:
  void initTestCase() {
    // Shown times must not follow the machine's zone.
    setenv("TZ", "Asia/Tokyo", 1);
    // Makes the C library take up the new zone. Tokyo is nine hours ahead of UTC, so a local
    // conversion would show kLeapDay as 09:00 instead of the 00:00 the dialog test expects.
    tzset();
  }
  // Runs after every test, failed or not. The view goes first because it uses the other two;
  // resetting a view the test has already dropped does nothing.
  void cleanup() {
    view_.reset();
    table_.reset();
    db_.reset();
  }

  void codeNineLoadsSortsAndTotals() {
    Script script;
    script.replies = {Received(), {}};
    FakeServer server([&script](Peer& p, int i) { script.Serve(p, i); });
    StoreAccount(server.port(), 1);
    OpenView();
    QCOMPARE(List()->RowCount(), 0);  // empty until the first load

    NotifyHistory();
    QTRY_COMPARE(List()->RowCount(), 5 + 3);
    // Period 1 was stored before the view opened, so this shows the request taking its period from
    // the settings.
    QCOMPARE(script.Requests(), (std::vector<link::ClosedTradesRequest>{{1, 0}}));
    const QStringList expected[] = {
        {"sell", "1.50", "gbpusd", "-10.00"},  // closed at 5
        {"blimit", "1.50", "usdchf", "0.00"},  // closed at 5, received after the sell
        {"balance", "", "", "1000.00"},        // opened at 7
        {"buy", "1.50", "eurusd", "30.00"},    // closed at 10
        {"credit", "", "", "500.00"},          // opened at 12
        {"Profit/Loss:", "", "", "17.00"},     // 30 - 2 - 1 - 10 + 0
        {"Deposit/Withdrawal:", "", "", "1000.00"},
        {"Credit Facility:", "", "", "500.00"},
    };
    // Icon 7 marks both buy and sell, 8 the pending order, 9 balance and credit, 2 the totals.
    const int icons[] = {7, 8, 9, 7, 9, 2, 2, 2};
    for (int r = 0; r < 8; ++r) {
      QCOMPARE(Row(List(), r), expected[r]);
      QCOMPARE(List()->Model().Icon(r), icons[r]);
    }

    // The second load's request fails: only the three totals remain, all zero.
    QVERIFY(!List()->Loading());
    NotifyHistory();
    QTRY_COMPARE(List()->RowCount(), 3);
    QCOMPARE(script.Requests().back(), (link::ClosedTradesRequest{1, 0}));
    for (int r = 0; r < 3; ++r) QCOMPARE(List()->Model().Text(r, 3), QStringLiteral("0.00"));
    QCOMPARE(List()->Model().Text(0, 0), QStringLiteral("Profit/Loss:"));
  }

  // Unlike a request that fails after login, which leaves only zero totals, a refused login must
  // not touch the rows already shown. Connection 0 is served normally and later ones are turned
  // away at login.
  void failedLoginKeepsTheRows() {
    std::atomic<int> logins{0};
    Script script;
    script.replies = {Received()};
    FakeServer server([&](Peer& p, int i) {
      if (i == 0) return script.Serve(p, i);
      ++logins;
      p.AcceptLogin(link::Code(link::Result::InvalidParameters));
    });
    StoreAccount(server.port());
    OpenView();
    NotifyHistory();
    QTRY_COMPARE(List()->RowCount(), 8);
    QVERIFY(!List()->Loading());
    NotifyHistory();
    QTRY_COMPARE(logins.load(), 1);
    // The counter rises before the refusal is sent, so the list may still be loading; only after
    // this wait has it dealt with the failure.
    QTRY_VERIFY(!List()->Loading());
    // Delivers anything still queued, so a late change to the rows would show in the checks below.
    QCoreApplication::processEvents();
    QCOMPARE(List()->RowCount(), 8);
    QCOMPARE(List()->Model().Text(0, 0), QStringLiteral("sell"));
  }

  // Five records fill rows 0 to 4 and the totals rows 5 to 7; the cases take both ends of the
  // record rows and of the totals.
  void viewIsGreyedWithoutARecordRow() {
    Script script;
    script.replies = {Received()};
    FakeServer server([&script](Peer& p, int i) { script.Serve(p, i); });
    StoreAccount(server.port());
    OpenView();
    NotifyHistory();
    QTRY_COMPARE(List()->RowCount(), 8);

    struct Case {
      const char* what;
      int row;  // -1: nothing selected
      bool enabled;
    };
    const Case cases[] = {{"no selection", -1, false},
                          {"first record", 0, true},
                          {"last record", 4, true},
                          {"Profit/Loss", 5, false},
                          {"Credit Facility", 7, false}};
    for (const Case& c : cases) {
      if (c.row < 0) {
        List()->clearSelection();
      } else {
        ClickRow(c.row);
      }
      // A new menu for each case, because the greyed state is set when the menu is filled from the
      // current selection.
      QMenu menu;
      List()->FillMenu(menu);
      QVERIFY2(MenuItem(menu, "View")->isEnabled() == c.enabled, c.what);
    }

    // A double tap on a total row opens nothing; on a record row it opens that record.
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                       List()->visualRect(List()->Model().index(6, 1)).center());
    QCoreApplication::processEvents();
    QVERIFY(!List()->ViewDialog());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                       List()->visualRect(List()->Model().index(3, 1)).center());
    QTRY_VERIFY(List()->ViewDialog());
    // Row 3 holds ticket 101, the first one received: the dialog must follow the sorted order, not
    // the received one.
    QCOMPARE(Field(List()->ViewDialog(), "ticket"), QStringLiteral("101"));
    List()->ViewDialog()->close();
    QTRY_VERIFY(!List()->ViewDialog());

    ClickRow(1);
    QMenu menu;
    List()->FillMenu(menu);
    MenuItem(menu, "View")->trigger();
    QTRY_VERIFY(List()->ViewDialog());
    QCOMPARE(Field(List()->ViewDialog(), "ticket"), QStringLiteral("103"));
    QCOMPARE(Field(List()->ViewDialog(), "symbol"), QStringLiteral("USDCHF"));
  }

  // The periods are numbered by their place in the menu: All History 0, Last Month 2, Last Week 3.
  void periodMenuAndAPeriodChosenDuringALoad() {
    Script script;
    // The third, empty reply is there to expose a third load: it would leave three rows instead of
    // the 1 + 3 expected.
    script.replies = {Received(), {Closed(201, kSell, 1, 3, 4.5, "EURUSD")}, {}};
    FakeServer server([&script](Peer& p, int i) { script.Serve(p, i); });
    StoreAccount(server.port());
    OpenView();

    const QStringList periods = {"All History", "3 Months", "Last Month", "Last Week", "Today"};
    // Gathers all checked periods, so two marks at once fail as surely as none.
    auto checked = [&] {
      QMenu menu;
      List()->FillMenu(menu);
      QStringList on;
      for (const QString& p : periods)
        if (MenuItem(menu, p)->isChecked()) on << p;
      return on;
    };
    {
      QMenu menu;
      List()->FillMenu(menu);
      QStringList texts;
      for (QAction* a : menu.actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
      QCOMPARE(texts, (QStringList{"View", "-", "All History", "3 Months", "Last Month", "Last Week", "Today", "-",
                                   "Arrange", "Header", "Grid"}));
    }
    QCOMPARE(checked(), QStringList{"All History"});

    // "Last Week": the load asks for period 3 and the mark moves.
    {
      QMenu menu;
      List()->FillMenu(menu);
      MenuItem(menu, "Last Week")->trigger();
    }
    QTRY_COMPARE(List()->RowCount(), 8);
    QCOMPARE(script.Requests(), (std::vector<link::ClosedTradesRequest>{{3, 0}}));
    QCOMPARE(checked(), QStringList{"Last Week"});
    QVERIFY(!List()->Loading());

    // "Last Month" while its load waits for the server, then "Today": the second choice is dropped;
    // neither the period nor the rows change until the first load ends.
    script.hold = true;
    {
      QMenu menu;
      List()->FillMenu(menu);
      MenuItem(menu, "Last Month")->trigger();
    }
    // Two requests in all means the "Last Month" load has reached the server and is held there, so
    // "Today" is surely chosen during a load.
    QTRY_COMPARE(script.asked.load(), 2);
    {
      QMenu menu;
      List()->FillMenu(menu);
      MenuItem(menu, "Today")->trigger();
    }
    // The mark moves when the load starts, while the eight rows of the previous load stay until
    // the reply arrives.
    QCOMPARE(checked(), QStringList{"Last Month"});
    QCOMPARE(List()->RowCount(), 8);
    QCOMPARE(List()->Model().Text(0, 0), QStringLiteral("sell"));
    script.release = true;
    QTRY_COMPARE(List()->RowCount(), 1 + 3);
    QTRY_VERIFY(!List()->Loading());
    QCOMPARE(Row(List(), 0), (QStringList{"sell", "1.50", "eurusd", "4.50"}));
    QCOMPARE(script.Requests(), (std::vector<link::ClosedTradesRequest>{{3, 0}, {2, 0}}));
    // Each load has a connection of its own, so two connections confirm that "Today" was not
    // merely delayed.
    QCOMPARE(server.Connections(), 2);
    QCOMPARE(checked(), QStringList{"Last Month"});

    // The next list of the run takes the period over.
    view_.reset();
    QCOMPARE(core::SharedServerSettings::Instance().Get().Word(core::settings_layout::kHistoryTab), 2);
    script.hold = false;
    OpenView();
    QCOMPARE(checked(), QStringList{"Last Month"});
  }

  void closingWhileALoadWaits() {
    Script script;
    script.replies = {Received()};
    script.hold = true;
    FakeServer server([&script](Peer& p, int i) { script.Serve(p, i); });
    StoreAccount(server.port());
    OpenView();
    NotifyHistory();
    // The request must be at the server before the view goes, or the test would close an idle
    // list.
    QTRY_COMPARE(script.asked.load(), 1);
    QVERIFY(List()->Loading());
    // The list goes with its load outstanding: the load is cut off and reports to nobody.
    view_.reset();
    // Lets the server's handler leave its wait now instead of at its limit.
    script.release = true;
    QCoreApplication::processEvents();
  }

  // The dialog is built straight from a record and read through its labels' object names, without
  // being shown.
  void historyTradeDialogFields() {
    TradeRecord buy = Closed(7001, kBuy, kLeapDay, kNewYear, 12.5, "eurusd", -1.25, 0.75);
    buy.SetF64(TradeRecord::kStopLoss, 1.2);
    buy.SetF64(TradeRecord::kTakeProfit, 1.3);
    buy.SetF64(TradeRecord::kClosePrice, 1.23575);
    buy.SetI16(TradeRecord::kDigits, 5);
    TradeRecord limit = Closed(7002, kBuyLimit, kLeapDay, kNewYear, 0, "usdjpy");
    // Two digits cut the fixture's open price 1.2345 to 1.23; with the five digits of `buy` it
    // reads 1.23450.
    limit.SetI16(TradeRecord::kDigits, 2);
    limit.SetText(TradeRecord::kComment, 32, "cancelled");
    TradeRecord sell = Closed(7003, kSell, kLeapDay, kNewYear, -3.0, "gbpusd");
    // One minute before the new year, so the expected text is 2000.12.31 23:59: minute, day and
    // year all turn on it.
    TradeRecord balance = Closed(7004, kBalance, kNewYear - 60, 0, 1000.0, "");
    balance.SetText(TradeRecord::kComment, 32, "deposit");
    // Values no real trade has: the negative open time must read "unknown" and 3000 digits must be
    // held to eight decimals.
    TradeRecord hostile = Closed(7005, kBuy, -5, kNewYear, 1.0, "eurusd");
    hostile.SetI16(TradeRecord::kDigits, 3000);

    struct Case {
      const char* what;
      TradeRecord record;
      QStringList fields;  // as named below
      // For a pending order, balance or credit-like entry the swap row shows the record's comment,
      // and its label changes with it; the field keeps the name "swap".
      QString swapLabel;
      QColor profitColour;  // invalid: the normal text colour
    };
    const char* const names[] = {"ticket",     "openTime", "type",       "lots",      "symbol",
                                 "openPrice",  "stopLoss", "takeProfit", "closeTime", "closePrice",
                                 "commission", "swap",     "profit"};
    const Case cases[] = {
        {"buy",
         buy,
         {"7001", "2000.02.29 00:00", "buy", "1.50", "EURUSD", "1.23450", "1.20000", "1.30000", "2001.01.01 00:00",
          "1.23575", "-1.25", "0.75", "12.50"},
         "Swap:",
         QColor(0, 0, 255)},
        {"cancelled buy limit",
         limit,
         {"7002", "2000.02.29 00:00", "buy limit", "1.50", "USDJPY", "1.23", "0.00", "0.00", "2001.01.01 00:00", "0.00",
          "0.00", "cancelled", "0.00"},
         "Comment:",
         QColor()},
        {"sell at a loss",
         sell,
         {"7003", "2000.02.29 00:00", "sell", "1.50", "GBPUSD", "1.2345", "0.0000", "0.0000", "2001.01.01 00:00",
          "0.0000", "0.00", "0.00", "-3.00"},
         "Swap:",
         QColor(255, 0, 0)},
        {"balance",
         balance,
         {"7004", "2000.12.31 23:59", "balance", "", "", "", "", "", "", "", "", "deposit", "1000.00"},
         "Comment:",
         QColor(0, 0, 255)},
        {"bad time and digits",
         hostile,
         {"7005", "unknown", "buy", "1.50", "EURUSD", "1.23450000", "0.00000000", "0.00000000", "2001.01.01 00:00",
          "0.00000000", "0.00", "0.00", "1.00"},
         "Swap:",
         QColor(0, 0, 255)},
    };
    for (const Case& c : cases) {
      ui::HistoryTradeDialog d(c.record, nullptr);
      QStringList shown;
      for (const char* n : names) shown << Field(&d, n);
      QVERIFY2(shown == c.fields, qPrintable(QStringLiteral("%1: %2").arg(c.what, shown.join(QLatin1Char('|')))));
      QStringList labels;
      auto* form = d.findChild<QFormLayout*>();
      // Without a form the loop does not run, and the empty label list fails the comparison below.
      for (int r = 0; form && r < form->rowCount(); ++r)
        labels << qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget())->text();
      QVERIFY2(
          labels == (QStringList{"Ticket:", "Open Time:", "Type:", "Lots:", "Symbol:", "Open Price:", "Stop Loss:",
                                 "Take Profit:", "Close Time:", "Close Price:", "Commission:", c.swapLabel, "Profit:"}),
          qPrintable(labels.join(QLatin1Char('|'))));
      QVERIFY2(Field(&d, "swapLabel") == c.swapLabel, c.what);
      auto* profit = d.findChild<QLabel*>(QStringLiteral("profit"));
      // Taken from the dialog itself, so the zero-profit case holds under whatever colours the
      // desktop style uses.
      const QColor normal = d.palette().color(QPalette::WindowText);
      QVERIFY2(profit->palette().color(QPalette::WindowText) == (c.profitColour.isValid() ? c.profitColour : normal),
               c.what);
    }
  }
};

FW_UI_TEST_MAIN(HistoryTabTest)
#include "tst_HistoryTab.moc"
