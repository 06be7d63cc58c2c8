// The desktop layout of the main window: docked Market Watch and Terminal, many charts in the
// chart area, the menu bar's commands from their shortcuts, the pane focus cycle.
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QMdiArea>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTableWidget>

#include <random>

#include "UiTestSupport.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/Shortcuts.h"
#include "history/HistoryCenter.h"
#include "inds/IndicatorFactory.h"
#include "support/SymbolFixtures.h"
#include "trading/TradeTable.h"
#include "ui/base/InternalMessage.h"
#include "ui/chart/ChartDrawings.h"
#include "ui/base/Theme.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/DesktopCommands.h"
#include "ui/frame/NewChartDialog.h"

using namespace fw;

namespace {

// Row i of a test is also number i here, so row 3 is SYM103 and row 23 is SYM123. Starting at 100
// keeps the names the same length, so their alphabetical order is their numeric order.
std::string SymbolName(int i) { return "SYM" + std::to_string(100 + i); }

// Records the internal messages that reach a pane.
class PaneSpy : public QObject {
 public:
  std::vector<int> codes;
  // The event type is compared before the cast, since other events pass through here too.
  // Returning false lets the event go on to the pane, so spying does not change what the pane
  // does.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == ui::InternalEvent::Type()) codes.push_back(static_cast<ui::InternalEvent*>(e)->code());
    return false;
  }
};

// 24 symbols, their bars and trades in a profiles folder of the test's own.
struct Stores {
  // Members are built in the order they are declared below, not in the order written here: the
  // database and the history center take their paths from profiles, so it has to stay first.
  explicit Stores(const std::string& name)
      : profiles(core::ProfilesFolder() / name), db(profiles), center(db, profiles / "bases"), trades(db) {
    std::filesystem::create_directories(profiles / "bases");
    std::vector<core::SymbolRecord> symbols;
    symbols.reserve(24);
    // Ids start at 1, one above the row. Ticks in the tests are addressed the same way, as row +
    // 1, so a tick for row 3 carries id 4. Change both together.
    for (int i = 0; i < 24; ++i) symbols.push_back(test::MakeSymbol(SymbolName(i), i + 1, 4));
    db.ReplaceSymbols(symbols);
    db.ShowAll();
    history::ConnectTicks(db, center);
    // The factory is one instance for the whole process while each test builds its own Stores, so
    // it is filled only while it is still empty.
    if (inds::IndicatorFactory::Instance().Count() == 0) inds::IndicatorFactory::Instance().Fill();
  }
  // The context refers to the stores held here, so a test declares its Stores before its frame;
  // the frame is then destroyed first.
  ui::TerminalContext Context() {
    ui::TerminalContext context = test::ContextOf(db, trades, &center);
    context.layout = ui::FrameLayout::Desktop;
    context.drawings = drawings;
    return context;
  }
  std::filesystem::path profiles;
  market::SecuritiesDatabase db;
  history::HistoryCenter center;
  trading::TradeTable trades;
  std::shared_ptr<drawings::DrawingLibrary> drawings =
      std::make_shared<drawings::DrawingLibrary>(profiles / "drawings");
};

// The row is scrolled into sight before its rectangle is taken, because a row outside the viewport
// has no point that could be clicked. Mouse events go to the viewport, where an item view receives
// them. With twice set, the double click follows a plain click on the same point.
void ClickRow(ui::GridListCtrl* list, int row, bool twice = false) {
  const QModelIndex index = list->Model().index(row, 0);
  list->scrollTo(index);
  const QPoint at = list->visualRect(index).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Window shortcuts work only in the active window, so exposure alone is not enough for the key
// tests. A failed QVERIFY returns from this helper but not from the test that called it.
void Show(ui::CMainFrame& frame) {
  frame.show();
  QVERIFY(QTest::qWaitForWindowExposed(&frame));
  frame.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&frame));
}

// The New Chart dialog that the last Ctrl+N opened.
ui::NewChartDialog* NewChartDialogOf(ui::CMainFrame& frame) {
  ui::NewChartDialog* found = nullptr;
  for (auto* d : frame.findChildren<ui::NewChartDialog*>())
    if (d->isVisible()) found = d;
  return found;
}

}  // namespace

// Qt Test runs init() before each of the other private slots. A test builds Stores in a folder
// named for it, then a CMainFrame on their context, and drives the frame with synthetic mouse and
// key events. Much of the work is finished in the event loop, so results are mostly awaited with
// the QTRY macros; a plain QCOMPARE is for what must hold already. The link is shared by the
// tests, so they steer the connection through state_ and the clock through tickMs.
class DesktopTest : public QObject {
  Q_OBJECT
  test::UiTestEnvironment env_;
  // The number is cast to session::ConnectionState whenever the link is asked. Tests set 1 to get
  // New Order enabled and 0 to go back.
  std::atomic<int> state_{0};

 private slots:
  // TestLink() is shared, so whatever an earlier test hooked into it is replaced here, even when
  // that test left early on a failed check. The indicator memory is made anew so nothing
  // remembered carries over.
  void init() {
    state_ = 0;
    test::TestLink().connectionState = [this] { return session::ConnectionState(state_.load()); };
    test::TestLink().bytesReceived = nullptr;
    test::TestLink().tickMs = nullptr;
    test::TestLink().indicator = std::make_shared<ui::UiLink::IndicatorMemory>();
    test::TestLink().status = nullptr;
    core::ClearStopFlagForTests();
  }

  void panesAreDockedAroundTheChartArea() {
    Stores stores("docks");
    ui::CMainFrame frame(stores.Context());
    Show(frame);
    // The Desktop layout has no splitter; the panes are the widgets of the docks themselves, which
    // the next two checks compare by pointer.
    QVERIFY(!frame.Splitter());
    QCOMPARE(frame.MarketDock()->widget(), frame.MarketWatch());
    QCOMPARE(frame.TerminalDock()->widget(), frame.Terminal());
    QCOMPARE(frame.dockWidgetArea(frame.MarketDock()), Qt::LeftDockWidgetArea);
    QCOMPARE(frame.dockWidgetArea(frame.TerminalDock()), Qt::BottomDockWidgetArea);
    QVERIFY(frame.Area()->isAncestorOf(frame.Area()->Mdi()));
    // No chart yet: the hint says how to open one.
    QVERIFY(frame.Area()->Hint()->isVisible());
    QVERIFY(!frame.Area()->Mdi()->isVisible());
    QStringList menus;
    for (QAction* a : frame.menuBar()->actions()) menus << ui::DesktopCommands::PlainText(a);
    QCOMPARE(menus, (QStringList{"File", "View", "Insert", "Charts", "Trade", "Tools", "Window", "Help"}));
    // Headers shown; on a 1280 × 900 window every one of the 24 symbols is in sight.
    QVERIFY(!frame.MarketWatch()->List()->horizontalHeader()->isHidden());
    frame.setGeometry(0, 0, 1280, 900);
    // The number of rows per page follows from the laid-out height, which is settled only after
    // the resize has been processed, so it is polled.
    QTRY_VERIFY(frame.MarketWatch()->List()->RowsPerPage() >= 24);
    QVERIFY(frame.MarketWatch()->List()->columnWidth(2) > 0);
  }

  // From Market Watch (double click, F10) and from File → New Chart: three charts, each told of
  // its own symbol's ticks only.
  void threeChartsOfDifferentSymbolsAndPeriods() {
    Stores stores("three");
    ui::CMainFrame frame(stores.Context());
    const core::NotificationBox& notices = *frame.Context().notices;
    Show(frame);
    ui::MarketWatchList* list = frame.MarketWatch()->List();
    QTRY_COMPARE(list->RowCount(), 24);
    // Rows 3, 17 and 9 are SYM103, SYM117 and SYM109, with ids 4, 18 and 10. They are out of order
    // on purpose of the check: a chart found by position instead of symbol would not match.
    const int rowA = 3, rowB = 17, rowC = 9;
    ClickRow(list, rowA, true);
    QTRY_COMPARE(frame.Charts()->Count(), 1);
    ClickRow(list, rowB);
    // F10 acts on the row the single click has just made current.
    QTest::keyClick(list, Qt::Key_F10);
    QTRY_COMPARE(frame.Charts()->Count(), 2);
    // The same pair again is brought forward, not opened twice.
    ClickRow(list, rowA, true);
    QCOMPARE(frame.Charts()->Count(), 2);
    QCOMPARE(frame.Area()->Active()->Model().Symbol(), SymbolName(rowA));

    QTest::keyClick(list, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(NewChartDialogOf(frame));
    ui::NewChartDialog* dialog = NewChartDialogOf(frame);
    auto* symbol = dialog->findChild<QComboBox*>(QStringLiteral("newChartSymbol"));
    auto* period = dialog->findChild<QComboBox*>(QStringLiteral("newChartPeriod"));
    symbol->setFocus();
    // The symbol combo starts at the active chart's symbol; keys move it to row C, period to M5.
    for (int i = rowA; i < rowC; ++i) QTest::keyClick(symbol, Qt::Key_Down);
    period->setFocus();
    // Up goes to shorter periods: from H1 three presses pass M30 and M15 and stop at M5.
    for (int i = 0; i < 3; ++i) QTest::keyClick(period, Qt::Key_Up);
    QCOMPARE(period->currentText(), QStringLiteral("M5"));
    QTest::keyClick(dialog, Qt::Key_Return);
    QTRY_COMPARE(frame.Charts()->Count(), 3);

    // Keyed by symbol, so two charts of one symbol would collapse into a single entry and the size
    // check below would fail.
    std::map<std::string, ui::ChartWindow*> bySymbol;
    for (ui::ChartWindow* chart : frame.Charts()->Charts()) {
      bySymbol[chart->Model().Symbol()] = chart;
      QVERIFY(frame.Area()->WindowOf(chart));
    }
    QCOMPARE(bySymbol.size(), size_t(3));
    // Periods are in minutes. Charts opened from Market Watch start at 60, while the one from the
    // dialog has the 5 chosen there.
    QCOMPARE(bySymbol[SymbolName(rowA)]->Model().Record().period, 60);
    QCOMPARE(bySymbol[SymbolName(rowB)]->Model().Record().period, 60);
    QCOMPARE(bySymbol[SymbolName(rowC)]->Model().Record().period, 5);
    // Each keeps its profile in a file of its own.
    std::set<std::string> files;
    for (ui::ChartWindow* chart : frame.Charts()->Charts()) files.insert(frame.Charts()->ProfileOf(chart));
    QCOMPARE(files.size(), size_t(3));

    test::QuoteSpy spyA(bySymbol[SymbolName(rowA)]), spyB(bySymbol[SymbolName(rowB)]), spyC(bySymbol[SymbolName(rowC)]);
    int32_t time = 1700000000;
    // Does what an incoming quote does: the tick goes into the database first, then the notice
    // tells the frame to look. The time is raised before use, so each tick is later than the last.
    // The wait of two refresh intervals gives a wrongly addressed quote time to arrive; without it
    // the checks for 0 would pass too early.
    auto tick = [&](int row, double bid) {
      const core::TickRecord record{int16_t(row + 1), ++time, float(bid), float(bid + 0.0002)};
      stores.db.ApplyTicks(&record, 1);
      notices.Post(core::NotifyQuotes);
      QTest::qWait(2 * ui::ScreenRefreshMs());
    };
    tick(rowB, 1.25);
    QTRY_VERIFY(spyB.quotes > 0);
    QCOMPARE(spyA.quotes, 0);
    QCOMPARE(spyC.quotes, 0);
    tick(rowC, 1.31);
    QTRY_VERIFY(spyC.quotes > 0);
    QCOMPARE(spyA.quotes, 0);
    // The bar comes from the tick itself, through the link from database to history center that
    // Stores sets up.
    QVERIFY(bySymbol[SymbolName(rowC)]->Model().Record().barCount > 0);
  }

  // Every command of the menu bar that has a shortcut is run from it here; a shortcut without a
  // row of this table fails the test.
  void everyShortcutRunsItsCommand() {
    Stores stores("keys");
    ui::CMainFrame frame(stores.Context());
    Show(frame);
    ui::MarketWatchList* list = frame.MarketWatch()->List();
    QTRY_COMPARE(list->RowCount(), 24);
    ClickRow(list, 2, true);
    ClickRow(list, 5, true);
    QTRY_COMPARE(frame.Charts()->Count(), 2);
    std::vector<int> commands;
    connect(&frame, &ui::CMainFrame::command, this, [&commands](int id) { commands.push_back(id); });
    PaneSpy terminalSpy;
    frame.Terminal()->installEventFilter(&terminalSpy);
    // Looked up at each call, because the active chart changes during the run: the Chart case
    // opens a third one.
    auto active = [&] { return frame.Area()->Active(); };
    // Returns a copy of the record, so a value read in before stays as it was while the chart
    // changes.
    auto record = [&] { return active()->Model().Record(); };
    auto visibleDialog = [&](const char* name) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
      // The cast gives both return statements the same type, which a lambda with a deduced return
      // type requires.
      return static_cast<QWidget*>(nullptr);
    };
    auto closeDialog = [&](const char* name) {
      if (QWidget* w = visibleDialog(name)) w->close();
      QTRY_VERIFY(!visibleDialog(name));
    };

    // The loop below calls before, presses the key, polls done until it is true, then calls after.
    // Since done may run many times, it must only look and change nothing.
    struct Case {
      const char* command;
      std::function<void()> before;
      std::function<bool()> done;
      std::function<void()> after;
    };
    // Values noted by before and compared by done. A zoom of 4 must become 8 on ZoomIn and 4 again
    // on ZoomOut; from 16 ZoomIn must stay at 16. RefreshChart keeps its paint count in period.
    int zoom = 0, period = 0, charts = 0, focusBefore = 0;
    bool grid = false, volumes = false;
    // The order matters, since state carries over from case to case. Tab.Trade first selects News
    // so that its key has something to change, DrawingRedo needs the line that DrawingUndo took
    // away, and the chart-switching cases expect the third chart opened by Chart.
    const std::vector<Case> cases = {
        {"NewChart", [] {}, [&] { return NewChartDialogOf(frame) != nullptr; },
         [&] { NewChartDialogOf(frame)->reject(); }},
        {"SaveWorkspaceAs", [] {}, [&] { return visibleDialog("saveWorkspaceDialog") != nullptr; },
         [&] { closeDialog("saveWorkspaceDialog"); }},
        {"Exit", [] {}, [&] { return !frame.isVisible(); }, [&] { Show(frame); }},
        {"MarketWatch", [] {}, [&] { return frame.MarketDock()->isHidden(); },
         [&] {
           // Hiding the dock hides the list as well, so both the pane and its focus are restored
           // for the cases that follow.
           frame.MarketDock()->show();
           list->setFocus();
         }},
        {"Terminal", [] {}, [&] { return frame.TerminalDock()->isHidden(); }, [&] { frame.TerminalDock()->show(); }},
        {"Tab.Trade", [&] { frame.Terminal()->SelectTab(ui::kTabNews); },
         [&] { return frame.Terminal()->CurrentTab() == ui::kTabTrade; }, [] {}},
        {"Tab.History", [] {}, [&] { return frame.Terminal()->CurrentTab() == ui::kTabHistory; }, [] {}},
        {"Tab.News", [] {}, [&] { return frame.Terminal()->CurrentTab() == ui::kTabNews; }, [] {}},
        {"Tab.Alerts", [] {}, [&] { return frame.Terminal()->CurrentTab() == ui::kTabAlerts; }, [] {}},
        {"Tab.Mailbox", [] {}, [&] { return frame.Terminal()->CurrentTab() == ui::kTabMailbox; }, [] {}},
        {"Tab.Journal", [] {}, [&] { return frame.Terminal()->CurrentTab() == ui::kTabJournal; },
         [&] { list->setFocus(); }},
        {"FullScreen", [] {}, [&] { return frame.isFullScreen(); },
         [&] {
           frame.SetFullScreen(false);
           QTRY_VERIFY(!frame.isFullScreen());
         }},
        {"NextPane", [&] { list->setFocus(); }, [&] { return active()->isAncestorOf(QApplication::focusWidget()); },
         [&] { list->setFocus(); }},
        {"Indicators", [] {}, [&] { return active()->Indicators() != nullptr; },
         [&] { active()->Indicators()->close(); }},
        {"Chart", [&] { ClickRow(list, 11); }, [&] { return frame.Charts()->Count() == 3; }, [] {}},
        {"Period.M1", [] {}, [&] { return record().period == 1; }, [] {}},
        {"Period.M5", [] {}, [&] { return record().period == 5; }, [] {}},
        {"Period.M15", [] {}, [&] { return record().period == 15; }, [] {}},
        {"Period.M30", [] {}, [&] { return record().period == 30; }, [] {}},
        {"Period.H1", [] {}, [&] { return record().period == 60; }, [] {}},
        // A vertical line placed on the active chart from the Insert menu, then taken back and
        // brought back by the keys.
        {"DrawingUndo",
         [&] {
           const std::string symbol = active()->Model().Symbol();
           // The preceding case left the chart at H1 and the ticks are 3600 seconds apart, so each
           // falls into an hour of its own and yields its own bar, well over the 10 awaited below.
           for (int i = 0; i < 100; ++i)
             stores.center.AddTick({1704067200 + i * 3600, symbol, 1.2 + 0.0001 * (i % 9), 1.2003});
           // The ticks went straight to the history center, so the chart is told by hand that its
           // data changed. postEvent takes ownership of the event, which therefore must come from
           // new.
           QCoreApplication::postEvent(active(), new ui::InternalEvent(core::NotifyHistoryData, 0));
           QTRY_VERIFY(active()->Model().Record().barCount > 10 && active()->Drawings()->Store());
           // The command only starts the placing; the click on the chart surface sets the line.
           // One drawing must be in the store before the undo key is pressed, or an empty store
           // would prove nothing.
           frame.Desktop()->Action(QStringLiteral("Draw.VerticalLine"))->trigger();
           QWidget* surface = active()->findChild<QWidget*>(QStringLiteral("chartSurface"));
           QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
           QTRY_COMPARE(active()->Drawings()->Store()->Drawings().size(), size_t(1));
         },
         [&] { return active()->Drawings()->Store()->Drawings().empty(); }, [] {}},
        {"DrawingRedo", [] {}, [&] { return active()->Drawings()->Store()->Drawings().size() == 1; }, [] {}},
        {"Period.H4", [] {}, [&] { return record().period == 240; }, [] {}},
        {"Period.D1", [] {}, [&] { return record().period == 1440; }, [] {}},
        {"Period.W1", [&] { period = record().period; }, [&] { return record().period == 10080 && period != 10080; },
         [] {}},
        {"ZoomIn", [&] { zoom = record().zoom; }, [&] { return record().zoom == std::min(2 * zoom, 16); }, [] {}},
        {"ZoomOut", [&] { zoom = record().zoom; }, [&] { return record().zoom == zoom / 2; }, [] {}},
        {"Crosshair", [] {},
         [&] { return active()->findChild<QAction*>(QStringLiteral("crosshairAction"))->isChecked(); }, [] {}},
        {"Grid", [&] { grid = record().grid; }, [&] { return bool(record().grid) != grid; }, [] {}},
        {"Volumes", [&] { volumes = record().volumes; }, [&] { return bool(record().volumes) != volumes; }, [] {}},
        {"RefreshChart", [&] { period = active()->PaintCount(); }, [&] { return active()->PaintCount() > period; },
         [] {}},
        {"NewOrder",
         [&] {
           // A disabled action ignores its shortcut, so the key may be pressed only after the
           // frame has noticed the connection. The case then expects exactly one order message at
           // the Terminal.
           state_ = 1;
           QTRY_VERIFY(frame.Desktop()->Action(QStringLiteral("NewOrder"))->isEnabled());
         },
         [&] { return std::count(terminalSpy.codes.begin(), terminalSpy.codes.end(), int(core::NotifyNewOrder)) == 1; },
         [&] { state_ = 0; }},
        {"Options", [] {}, [&] { return !commands.empty() && commands.back() == ui::kCmdOptions; }, [] {}},
        {"NextChart",
         [&] { focusBefore = frame.Area()->Mdi()->subWindowList().indexOf(frame.Area()->Mdi()->currentSubWindow()); },
         [&] {
           // subWindowList() gives creation order by default, so indexes do not shift when another
           // chart is activated. With three charts the step from index 2 wraps to (2 + 1) % 3 = 0.
           const int now = frame.Area()->Mdi()->subWindowList().indexOf(frame.Area()->Mdi()->currentSubWindow());
           return now == (focusBefore + 1) % frame.Charts()->Count();
         },
         [] {}},
        {"PreviousChart",
         [&] { focusBefore = frame.Area()->Mdi()->subWindowList().indexOf(frame.Area()->Mdi()->currentSubWindow()); },
         [&] {
           const int n = frame.Charts()->Count();
           const int now = frame.Area()->Mdi()->subWindowList().indexOf(frame.Area()->Mdi()->currentSubWindow());
           // Adding n keeps the left side from going negative: from index 0 of three charts, (0 +
           // 3 - 1) % 3 = 2, the last one.
           return now == (focusBefore + n - 1) % n;
         },
         [] {}},
        {"Shortcuts", [] {}, [&] { return visibleDialog("shortcutsDialog") != nullptr; },
         [&] { closeDialog("shortcutsDialog"); }},
    };
    (void)charts;

    std::set<QString> tested;
    for (const Case& c : cases) {
      QAction* action = frame.Desktop()->Action(QString::fromLatin1(c.command));
      QVERIFY2(action, c.command);
      QVERIFY2(!action->shortcut().isEmpty(), c.command);
      tested.insert(QString::fromLatin1(c.command));
      // A closed dialog may leave no window active; the keys go to the main window.
      frame.activateWindow();
      QTRY_VERIFY(frame.isActiveWindow());
      if (!QApplication::focusWidget()) list->setFocus();
      // Runs after the focus fallback and before the target is chosen, so a case can move the
      // focus itself, as NextPane does.
      c.before();
      const QKeyCombination key = action->shortcut()[0];
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
      QTest::keyClick(target, key.key(), key.keyboardModifiers());
      // On a timeout the message names the command, its key and the focused widget, since a key
      // that went to the wrong widget looks the same as a command that failed.
      QTRY_VERIFY2(c.done(), qPrintable(QStringLiteral("%1 (%2, focus %3)")
                                            .arg(QString::fromLatin1(c.command), action->shortcut().toString(),
                                                 QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                             : QStringLiteral("none"))));
      c.after();
      // Lets events queued by the clean-up be handled before the next case starts.
      QCoreApplication::processEvents();
    }
    // The reverse check: a command that gains a shortcut in the menu bar needs a row in cases, or
    // the test fails with its name.
    for (const ui::DesktopCommands::Command& c : frame.Desktop()->Commands())
      if (!c.action->shortcut().isEmpty()) QVERIFY2(tested.contains(c.name), qPrintable(c.name));
  }

  // A key taken by another command is refused; a free one works at once and at the next start.
  void rebindingKeepsAFreeKeyAndRefusesATakenOne() {
    Stores stores("rebind");
    std::error_code error;
    // The shortcuts file does not belong to the Stores folder, so one left from before would
    // replace the default keys. The error_code overload reports a failure without throwing.
    std::filesystem::remove(core::ShortcutsPath(), error);
    // Held by pointer so that the frame can be destroyed halfway and a second one started on the
    // same stores.
    auto frame = std::make_unique<ui::CMainFrame>(stores.Context());
    Show(*frame);
    test::MessageRecorder messages;
    QTest::keyClick(frame->MarketWatch()->List(), Qt::Key_F1);
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = frame->findChild<QDialog*>(QStringLiteral("shortcutsDialog"))) && dialog->isVisible());
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("shortcutsTable"));
    // The row is found by the text shown, menu and command together, so the test does not depend
    // on the order of the table; -1 means not found.
    int row = -1;
    for (int i = 0; i < table->rowCount(); ++i)
      if (table->item(i, 0)->text() == QStringLiteral("Trade \u203a New Order...")) row = i;
    QVERIFY(row >= 0);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
    QWidget* edit = dialog->findChild<QWidget*>(QStringLiteral("keyEdit"));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_M, Qt::ControlModifier);  // Market Watch has it
    QTRY_COMPARE(messages.messages.size(), size_t(1));
    QVERIFY(messages.messages[0].text.contains(QStringLiteral("Market Watch")));
    // The refusal leaves the dialog open and the field usable, so a second key can be tried right
    // away. It is applied by the OK button.
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    QAction* newOrder = frame->Desktop()->Action(QStringLiteral("NewOrder"));
    QTRY_COMPARE(newOrder->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
    // The command that held the refused key must still have it.
    QCOMPARE(frame->Desktop()->Action(QStringLiteral("MarketWatch"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    state_ = 1;
    QTRY_VERIFY(newOrder->isEnabled());
    PaneSpy spy;
    frame->Terminal()->installEventFilter(&spy);
    frame->activateWindow();
    QTRY_VERIFY(frame->isActiveWindow());
    // Sent to the list, not to the Terminal: the new key has to work as a window shortcut, and the
    // message must reach the Terminal once.
    QTest::keyClick(frame->MarketWatch()->List(), Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(std::count(spy.codes.begin(), spy.codes.end(), int(core::NotifyNewOrder)), 1);
    // Checked while the first frame is alive, so the file has to be written by the dialog and not
    // by the closing of the frame.
    QVERIFY(std::filesystem::exists(core::ShortcutsPath()));
    // The next frame starts with the user's key.
    frame.reset();
    ui::CMainFrame again(stores.Context());
    QCOMPARE(again.Desktop()->Action(QStringLiteral("NewOrder"))->shortcut(),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
    // Removed again so that other tests start from the default keys.
    std::filesystem::remove(core::ShortcutsPath(), error);
  }

  // Each quote's age in a column of its own; a symbol without a quote shows a dash.
  void marketWatchShowsEachQuotesAge() {
    Stores stores("ages");
    int64_t now = 5'000'000;
    // The clock reads a local variable, so the test moves time by changing now and never sleeps
    // for it. The hook must not outlive that variable, hence the reset at the end.
    test::TestLink().tickMs = [&now] { return now; };
    ui::CMainFrame frame(stores.Context());
    const core::NotificationBox& notices = *frame.Context().notices;
    Show(frame);
    ui::MarketWatchList* list = frame.MarketWatch()->List();
    QTRY_COMPARE(list->RowCount(), 24);
    QCOMPARE(list->Model().columnCount(), 4);
    QCOMPARE(list->Model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Age"));
    // Id 4 is row 3. Row 4 gets no quote and serves as the counterpart.
    const core::TickRecord tick{int16_t(3 + 1), 1700000000, 1.25f, 1.2502f};
    stores.db.ApplyTicks(&tick, 1);
    notices.Post(core::NotifyQuotes);
    QTRY_COMPARE(list->Model().Text(3, 3), QStringLiteral("0 s"));
    QTRY_COMPARE(list->Model().Text(4, 3), QStringLiteral("\u2014"));
    now += 7'000;
    QTRY_COMPARE(list->Model().Text(3, 3), QStringLiteral("7 s"));
    // The age is now 7 + 180 = 187 seconds, which is shown in whole minutes as 3 min. No new tick
    // is sent, so the text has to change with the clock alone.
    now += 3 * 60'000;
    QTRY_COMPARE(list->Model().Text(3, 3), QStringLiteral("3 min"));
    QVERIFY(list->columnWidth(3) > 0);
    test::TestLink().tickMs = nullptr;
  }

  // Dark and light for every window, kept for the next start; System gives back the desktop's own.
  void themesChangeEveryWindowAndAreKept() {
    Stores stores("themes");
    ui::CMainFrame frame(stores.Context());
    Show(frame);
    // Noted before any theme is chosen, as the colour that System must bring back at the end.
    const QColor startWindow = QApplication::palette().color(QPalette::Window);
    frame.Desktop()->Action(QStringLiteral("Theme.Dark"))->trigger();
    QVERIFY(ui::DarkPalette());
    // Lightness runs from 0 to 255. The list takes over the new palette through the event loop, so
    // it is polled.
    QTRY_VERIFY(frame.MarketWatch()->List()->palette().color(QPalette::Base).lightness() < 100);
    QCOMPARE(ui::SavedTheme(), ui::Theme::Dark);
    const QImage dark = frame.MarketWatch()->List()->grab().toImage();
    frame.Desktop()->Action(QStringLiteral("Theme.Light"))->trigger();
    QVERIFY(!ui::DarkPalette());
    QCOMPARE(ui::SavedTheme(), ui::Theme::Light);
    // Compares what is painted, not just the palette, so a list that kept dark colours of its own
    // would fail here.
    QTRY_VERIFY(frame.MarketWatch()->List()->grab().toImage() != dark);
    // Coming last, this also leaves System as the saved theme for whatever runs next.
    frame.Desktop()->Action(QStringLiteral("Theme.System"))->trigger();
    QTRY_COMPARE(QApplication::palette().color(QPalette::Window), startWindow);
    QCOMPARE(ui::SavedTheme(), ui::Theme::System);
  }

  void closingTheLastChartLeavesTheHint() {
    Stores stores("hint");
    ui::CMainFrame frame(stores.Context());
    Show(frame);
    ui::MarketWatchList* list = frame.MarketWatch()->List();
    QTRY_COMPARE(list->RowCount(), 24);
    ClickRow(list, 1, true);
    ClickRow(list, 2, true);
    QTRY_COMPARE(frame.Charts()->Count(), 2);
    QVERIFY(frame.Area()->Mdi()->isVisible());
    QVERIFY(!frame.Area()->Hint()->isVisible());
    frame.Area()->Mdi()->currentSubWindow()->close();
    QTRY_COMPARE(frame.Charts()->Count(), 1);
    QVERIFY(!frame.Area()->Hint()->isVisible());
    // This time the chart is closed, not its sub-window. The sub-window has to go with it, which
    // the count of 0 at the end confirms; an empty one must not remain.
    frame.Charts()->Charts().front()->close();
    QTRY_COMPARE(frame.Charts()->Count(), 0);
    QTRY_VERIFY(frame.Area()->Hint()->isVisible());
    QTRY_COMPARE(frame.Area()->Mdi()->subWindowList().size(), 0);
  }

  // Tile and cascade give free sub-windows; Tabs brings the tabs back.
  void windowMenuArrangesTheCharts() {
    Stores stores("arrange");
    ui::CMainFrame frame(stores.Context());
    Show(frame);
    ui::MarketWatchList* list = frame.MarketWatch()->List();
    QTRY_COMPARE(list->RowCount(), 24);
    for (int row : {1, 2, 3}) ClickRow(list, row, true);
    QTRY_COMPARE(frame.Charts()->Count(), 3);
    // Tabs are the arrangement a new frame starts with, so Tile below really has something to
    // change.
    QVERIFY(frame.Area()->Tabbed());
    frame.Desktop()->Action(QStringLiteral("Tile"))->trigger();
    QVERIFY(!frame.Area()->Tabbed());
    // Tiled, the three do not overlap.
    const auto subs = frame.Area()->Mdi()->subWindowList();
    QCOMPARE(subs.size(), 3);
    // Compares each pair once: 0 with 1, 0 with 2, and 1 with 2. Sub-windows that merely touch
    // share no pixel and do not count as intersecting.
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j) QVERIFY(!subs[i]->geometry().intersects(subs[j]->geometry()));
    frame.Desktop()->Action(QStringLiteral("Tabs"))->trigger();
    QVERIFY(frame.Area()->Tabbed());
  }
};

// The test class is defined in a .cpp file, so the moc output has to be included after it for its
// meta-object to be compiled.
FW_UI_TEST_MAIN(DesktopTest)
#include "tst_Desktop.moc"
