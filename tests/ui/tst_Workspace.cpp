// The desktop workspace across restarts of the whole terminal in one data folder: window
// geometry, charts with their periods and indicators, chart-area mode, Terminal tab; named
// workspaces; a damaged file starts the default layout.
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

#include <fstream>

#include "UiTestSupport.h"
#include "inds/OneClickFile.h"
#include "app/Terminal.h"
#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/Notify.h"
#include "core/Workspace.h"
#include "support/Ports.h"
#include "support/SymbolFixtures.h"
#include "ui/frame/DesktopCommands.h"
#include "ui/frame/WorkspaceKeeper.h"

using namespace fw;

namespace {

// Numbers start at 100 so that the names for 0 to 23, SYM100 to SYM123, have equal length and sort
// as text in the order of their index.
std::string SymbolName(int i) { return "SYM" + std::to_string(100 + i); }

// Builds a whole terminal aimed at a loopback port from ClosedPort, so the tests need no server.
// The port is captured by value, so the settings callback does not depend on this function's
// locals. Each call makes a new terminal in the same process.
std::unique_ptr<app::Terminal> StartTerminal() {
  app::Terminal::Options options;
  const int port = test::ClosedPort();
  options.adjustSettings = [port](core::ServerSettings& s) {
    s.SetHost("127.0.0.1");
    s.SetPort(port);
  };
  options.history = false;
  options.sounds = false;
  options.firstRunCheck = false;
  options.layout = ui::FrameLayout::Desktop;
  auto terminal = std::make_unique<app::Terminal>(options);
  terminal->Frame().show();
  return terminal;
}

// Takes the pointer by reference and leaves it empty, so a test can assign the next terminal to
// the same variable. Shutdown has to come before the destruction, and the stop flag is cleared
// last because the next terminal runs in this same process.
void StopTerminal(std::unique_ptr<app::Terminal>& terminal) {
  terminal->Shutdown();
  terminal.reset();
  core::ClearStopFlagForTests();
}

// Scrolls first: the rectangle of a row outside the viewport would put the clicks where no row is.
void DoubleClickRow(ui::GridListCtrl* list, int row) {
  const QModelIndex index = list->Model().index(row, 0);
  list->scrollTo(index);
  const QPoint at = list->visualRect(index).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// What is compared of a chart before and after a restart. The members are values, not pointers
// into a window, so a snapshot stays usable once the terminal it came from is destroyed. The
// defaulted comparison takes in all four members.
struct ChartSeen {
  std::string symbol;
  int32_t period;
  std::string profile;
  int panes;
  bool operator==(const ChartSeen&) const = default;
};

// Snapshots the charts in the order subWindowList gives by default, the order of creation.
// Comparing two results therefore also checks that order. Subwindows that hold something other
// than a chart are skipped.
std::vector<ChartSeen> ChartsOf(ui::CMainFrame& frame) {
  std::vector<ChartSeen> seen;
  for (QMdiSubWindow* sub : frame.Area()->Mdi()->subWindowList()) {
    auto* chart = qobject_cast<ui::ChartWindow*>(sub->widget());
    if (!chart) continue;
    seen.push_back({chart->Model().Symbol(), chart->Model().Record().period, frame.Charts()->ProfileOf(chart),
                    chart->Model().PaneCount()});
  }
  return seen;
}

}  // namespace

// Qt Test runs the slots in the order of declaration, in one process. They share the symbol
// database filled once at the start, while init removes the saved workspaces before each test.
class WorkspaceTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before the first test. ShowAll puts the 24 symbols in the Market Watch, whose row
  // count the tests wait for before they click, and both lists are saved for the terminals started
  // later.
  void initTestCase() {
    auto& db = market::SecuritiesDatabase::Instance();
    std::vector<core::SymbolRecord> symbols;
    symbols.reserve(24);
    for (int i = 0; i < 24; ++i) symbols.push_back(test::MakeSymbol(SymbolName(i), i + 1, 4));
    db.ReplaceSymbols(symbols);
    db.ShowAll();
    QVERIFY(db.SaveSymbols());
    QVERIFY(db.SaveMarketWatch());
  }

  // Runs before each test function, so none starts from a workspace or a last-used name left by
  // another. The error code overload keeps remove_all from throwing; a folder that does not exist
  // yet is no error.
  void init() {
    std::error_code error;
    std::filesystem::remove_all(core::ProfilesFolder() / "workspaces", error);
    QSettings().remove(QStringLiteral("Workspace"));
  }

  void layoutSurvivesARestart() {
    auto terminal = StartTerminal();
    ui::CMainFrame& frame = terminal->Frame();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    ui::MarketWatchList* list = frame.MarketWatch()->List();
    QTRY_COMPARE(list->RowCount(), 24);
    // Rows 1, 5 and 9 are opened in turn, and the rest of the test relies on the charts being
    // numbered 0, 1 and 2 in that order.
    for (int row : {1, 5, 9}) DoubleClickRow(list, row);
    QTRY_COMPARE(frame.Charts()->Count(), 3);
    // Periods and indicators of their own: M15 and an RSI on the second, W1 on the third.
    auto charts = frame.Charts()->Charts();
    // The period command names no chart and works on the active one, so each chart is activated
    // before its period is set.
    frame.Area()->Activate(charts[1]);
    frame.Desktop()->Action(QStringLiteral("Period.M15"))->trigger();
    std::string rsi;
    // Looks the indicator up by part of its name; with several matches the last one is taken.
    for (int i = 0; i < terminal->Context().indicators.Count(); ++i) {
      std::string name;
      terminal->Context().indicators.AvailableIndicator(i, name);
      if (name.find("RSI") != std::string::npos || name.find("Relative") != std::string::npos) rsi = name;
    }
    QVERIFY(!rsi.empty());
    QVERIFY(charts[1]->Model().AddPane(terminal->Context().indicators.CreateIndicator(rsi)));
    frame.Area()->Activate(charts[2]);
    frame.Desktop()->Action(QStringLiteral("Period.W1"))->trigger();
    frame.Desktop()->Action(QStringLiteral("Tile"))->trigger();
    // Chart 0 is activated last, so the check after the restart can tell a restored active chart
    // from the one that was merely opened last.
    frame.Area()->Activate(charts[0]);
    frame.Terminal()->SelectTab(ui::kTabNews);
    // The Trade list's columns as the user left them: one hidden, one made wider.
    ui::GridListCtrl* tradeList = frame.Terminal()->Trade();
    QList<ui::ColumnState> columns = tradeList->Columns();
    QVERIFY(columns.size() > 5);
    columns[2].visible = false;
    columns[4].width = 171;
    tradeList->SetColumns(columns);
    // Read back from the list, so the later comparison is with what the list really holds rather
    // than with what was asked of it.
    columns = tradeList->Columns();
    frame.setGeometry(30, 40, 1100, 760);
    // A window system may apply a new geometry with a delay, hence the wait before anything is
    // measured.
    QTRY_COMPARE(frame.geometry(), QRect(30, 40, 1100, 760));
    QCoreApplication::processEvents();
    const std::vector<ChartSeen> before = ChartsOf(frame);
    QCOMPARE(before.size(), size_t(3));
    QCOMPARE(before[1].period, 15);
    // Periods are counted in minutes: W1 is 7 * 24 * 60 = 10080, as M15 is 15.
    QCOMPARE(before[2].period, 10080);
    std::vector<QRect> places;
    for (QMdiSubWindow* sub : frame.Area()->Mdi()->subWindowList()) places.push_back(sub->geometry());
    const QRect geometry = frame.geometry();
    StopTerminal(terminal);
    // This test never asks for a save and init removed earlier files, so the terminal has to write
    // the workspace by itself, at the latest while shutting down.
    QVERIFY(std::filesystem::exists(core::WorkspaceFile("default")));

    terminal = StartTerminal();
    ui::CMainFrame& again = terminal->Frame();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTRY_COMPARE(again.geometry(), geometry);
    QCOMPARE(ChartsOf(again), before);
    QVERIFY(!again.Area()->Tabbed());
    std::vector<QRect> placesAgain;
    for (QMdiSubWindow* sub : again.Area()->Mdi()->subWindowList()) placesAgain.push_back(sub->geometry());
    // The places are compared one by one in creation order, so two charts that swapped places
    // would fail here.
    QCOMPARE(placesAgain, places);
    QCOMPARE(again.Area()->Active()->Model().Symbol(), before[0].symbol);
    QCOMPARE(again.Terminal()->CurrentTab(), int(ui::kTabNews));
    QCOMPARE(again.Terminal()->Trade()->Columns(), columns);
    QVERIFY(!again.Terminal()->Trade()->Columns()[2].visible);
    StopTerminal(terminal);
  }

  void damagedWorkspaceStartsTheDefaultLayout() {
    const auto file = core::WorkspaceFile("default");
    std::filesystem::create_directories(file.parent_path());
    {
      // The inner block closes the stream, so the bytes are in the file before the terminal
      // starts.
      std::ofstream out(file, std::ios::binary);
      // The magic and version 1, then bytes that are no workspace head.
      const std::string bytes = std::string("FWWS\x01\x00\x00\x00", 8) + " garbage that is no workspace";
      // The header contains zero bytes, so its string is built with an explicit length of 8;
      // without it the text would end after five bytes, at the first zero.
      out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::mutex mutex;
    std::vector<std::string> lines;
    // The tap refers to the two locals and may be called from other threads, hence the mutex. It
    // is removed right after the start, so only lines written during the start are gathered.
    core::Journal::Instance().SetTap([&](int, const std::string& text) {
      std::lock_guard hold(mutex);
      lines.push_back(text);
    });
    auto terminal = StartTerminal();
    core::Journal::Instance().SetTap(nullptr);
    ui::CMainFrame& frame = terminal->Frame();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.Charts()->Count(), 0);
    QVERIFY(frame.Area()->Hint()->isVisible());
    QVERIFY(!frame.MarketDock()->isHidden());
    QVERIFY(!frame.TerminalDock()->isHidden());
    std::lock_guard hold(mutex);
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("Workspace 'default' not read") != std::string::npos;
    }));
    StopTerminal(terminal);
  }

  // Save As under a typed name; a name that cannot be a folder is refused; Open brings the
  // saved one back after the layout changed.
  void namedWorkspacesAreSavedAndOpened() {
    auto terminal = StartTerminal();
    ui::CMainFrame& frame = terminal->Frame();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    ui::MarketWatchList* list = frame.MarketWatch()->List();
    QTRY_COMPARE(list->RowCount(), 24);
    DoubleClickRow(list, 2);
    DoubleClickRow(list, 3);
    QTRY_COMPARE(frame.Charts()->Count(), 2);
    test::MessageRecorder messages;

    // The dialog is looked up once, so it must exist when trigger returns; only its becoming
    // visible is waited for.
    auto saveAs = [&](const QString& name) {
      frame.Desktop()->Action(QStringLiteral("SaveWorkspaceAs"))->trigger();
      QDialog* dialog = frame.findChild<QDialog*>(QStringLiteral("saveWorkspaceDialog"));
      QTRY_VERIFY(dialog && dialog->isVisible());
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("workspaceName"));
      QTest::keyClicks(edit, name);
      QTest::keyClick(edit, Qt::Key_Return);
    };
    saveAs(QStringLiteral("../evil"));
    QTRY_COMPARE(messages.messages.size(), size_t(1));
    QVERIFY(messages.messages[0].text.contains(QStringLiteral("workspace name")));
    // Taken as a path, "../evil" would land beside the workspaces folder, so that is where nothing
    // may have appeared.
    QVERIFY(!std::filesystem::exists(core::WorkspacesFolder().parent_path() / "evil"));
    frame.findChild<QDialog*>(QStringLiteral("saveWorkspaceDialog"))->reject();
    // The refused dialog stays open until rejected. It has to be gone before the next saveAs,
    // which finds its dialog by the same object name.
    QTRY_VERIFY(!frame.findChild<QDialog*>(QStringLiteral("saveWorkspaceDialog")));

    saveAs(QStringLiteral("Two charts"));
    QTRY_COMPARE(frame.Workspaces()->Name(), std::string("Two charts"));
    QVERIFY(std::filesystem::exists(core::WorkspaceFile("Two charts")));
    const std::vector<ChartSeen> saved = ChartsOf(frame);
    for (const ChartSeen& c : saved) QVERIFY(std::filesystem::exists(core::WorkspaceFolder("Two charts") / c.profile));
    // Each chart's one-click state goes along with its profile.
    for (const ChartSeen& c : saved)
      QTRY_VERIFY(std::filesystem::exists(inds::OneClickPathBeside(core::WorkspaceFolder("Two charts") / c.profile)));

    // What changes after Save As goes to the named workspace; opening it brings that back.
    frame.Area()->Mdi()->currentSubWindow()->close();
    QTRY_COMPARE(frame.Charts()->Count(), 1);
    // Row 7 was not open before, so the count is 2 again while the set of charts differs from the
    // saved one.
    DoubleClickRow(list, 7);
    QTRY_COMPARE(frame.Charts()->Count(), 2);
    QVERIFY(frame.Workspaces()->Save());
    const std::vector<ChartSeen> changed = ChartsOf(frame);
    QVERIFY(changed != saved);
    // The closed chart's files are gone, the one-click file with its profile.
    for (const ChartSeen& c : saved) {
      // Whether a file should still exist is decided by profile name alone: the chart left open
      // keeps its files, and those of the closed one must go unless a current chart uses that
      // name.
      const bool kept =
          std::any_of(changed.begin(), changed.end(), [&](const ChartSeen& n) { return n.profile == c.profile; });
      const auto folder = core::WorkspaceFolder("Two charts");
      QCOMPARE(std::filesystem::exists(folder / c.profile), kept);
      QCOMPARE(std::filesystem::exists(inds::OneClickPathBeside(folder / c.profile)), kept);
    }

    frame.Desktop()->Action(QStringLiteral("OpenWorkspace"))->trigger();
    QDialog* open = frame.findChild<QDialog*>(QStringLiteral("openWorkspaceDialog"));
    QTRY_VERIFY(open && open->isVisible());
    auto* names = open->findChild<QListWidget*>(QStringLiteral("workspaceList"));
    QCOMPARE(names->count(), 1);  // "default" was never saved under that name
    QCOMPARE(names->item(0)->text(), QStringLiteral("Two charts"));
    // The click selects the entry, and Return then opens it.
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(0)).center());
    QTest::keyClick(names, Qt::Key_Return);
    // If the dialog stays open, the failure shows the last recorded message as the likely reason.
    QTRY_VERIFY2(!frame.findChild<QDialog*>(QStringLiteral("openWorkspaceDialog")),
                 messages.messages.empty() ? "no message" : qPrintable(messages.messages.back().text));
    // The named workspace is in use and holds what was last saved in it.
    QCOMPARE(frame.Workspaces()->Name(), std::string("Two charts"));
    QTRY_COMPARE(ChartsOf(frame), changed);
    StopTerminal(terminal);

    // The next start opens the workspace last in use.
    terminal = StartTerminal();
    // Nothing passed to StartTerminal names a workspace, so the name comes from what the previous
    // run left behind. There is no wait here: the charts must be back by the time StartTerminal
    // returns.
    QCOMPARE(terminal->Frame().Workspaces()->Name(), std::string("Two charts"));
    QCOMPARE(ChartsOf(terminal->Frame()), changed);
    StopTerminal(terminal);
  }
};

FW_UI_TEST_MAIN(WorkspaceTest)
#include "tst_Workspace.moc"
