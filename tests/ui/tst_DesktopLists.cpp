// The Terminal view's lists in the desktop layout: the Trade and History tabs' full columns, the
// header menu and the column states a workspace keeps, resizing, the Journal tab, "Export to
// CSV" (Market Watch through its hook) and "Save as Report..."; and the compact layout's four
// columns and menus beside them.
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/FakeServer.h"
#include "UiTestSupport.h"
#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "link/ServerReplies.h"
#include "report/StatementCsv.h"
#include "support/SymbolFixtures.h"
#include "support/TempDir.h"
#include "trading/TradeTable.h"
#include "ui/base/InternalMessage.h"
#include "ui/frame/CMarketWatchView.h"
#include "ui/terminal/CTerminalView.h"

using namespace fw;
using core::TradeRecord;
using session::test::FakeServer;
using session::test::Peer;

namespace {

// 2000-02-29 00:00:00 UTC, a leap day.
constexpr int32_t kLeapDay = 951782400;

// Starts from test::MakeTrade and overwrites the fields the Trade tab shows. An open trade keeps
// its current price in the close price field, which is why `current` goes to kClosePrice and the
// Current Price column is later checked against ClosePrice().
TradeRecord OpenTrade(int32_t ticket, int type, const char* symbol, int32_t volume, double open, double sl, double tp,
                      double current, double swap, double commission, double profit, int32_t openTime) {
  using T = TradeRecord;
  T t = test::MakeTrade(ticket, symbol, int16_t(type), volume, open);
  t.SetF64(T::kStopLoss, sl);
  t.SetF64(T::kTakeProfit, tp);
  t.SetF64(T::kClosePrice, current);
  t.SetF64(T::kSwap, swap);
  t.SetF64(T::kCommission, commission);
  t.SetF64(T::kProfit, profit);
  t.SetI32(T::kOpenTime, openTime);
  return t;
}

core::AccountRecord Account() {
  core::AccountRecord a;
  a.SetI32(core::AccountRecord::kLogin, 500100);
  a.SetText(core::AccountRecord::kName, 64, "Pat Tester");
  a.SetF64(core::AccountRecord::kBalance, 10000);
  return a;
}

// A closed buy, a cancelled buy limit and a deposit whose comment needs quoting in CSV.
std::vector<TradeRecord> History() {
  using T = TradeRecord;
  // The last two arguments are commission, then swap: this record shows "-1.00" under Swap and
  // "-2.00" under Commission. Lots and open price are not set here, so the expected 1.50 and
  // 1.2345 come from the fixture.
  TradeRecord buy = test::MakeClosedTrade(101, "EURUSD", 0, kLeapDay + 3600, kLeapDay + 7200, 30.0, -2.0, -1.0);
  buy.SetF64(T::kStopLoss, 1.2300);
  buy.SetF64(T::kTakeProfit, 1.2400);
  buy.SetF64(T::kClosePrice, 1.2375);
  TradeRecord limit = test::MakeClosedTrade(102, "GBPUSD", 2, kLeapDay + 60, kLeapDay + 9000, 0.0);
  // A balance record has no close time. The expected order places it by its open time, at 0:00,
  // ahead of the trades closed at 2:00 and 2:30.
  TradeRecord deposit = test::MakeClosedTrade(103, "", 6, kLeapDay, 0, 1000.0);
  // The list shows a deposit's comment in the Symbol column, so the comma and the quotes reach the
  // CSV export from there.
  deposit.SetText(T::kComment, 32, "wire, \"first\"");
  return {buy, limit, deposit};
}

// Answers the History tab's one request with `records`.
void ServeHistory(Peer& peer, const std::vector<TradeRecord>& records) {
  // A failed login or read ends the session without an answer, and the rows a test waits for then
  // never arrive. The content of the request is not looked at: whatever is asked gets the same
  // records.
  if (!peer.AcceptLogin()) return;
  if (!peer.Read()) return;
  peer.Send(link::BuildClosedTradesReply(records));
  peer.DrainUntilClosed();
}

// Changes a copy of the shared settings and puts it back whole. The instance is shared by the
// whole process, so the list flags and the history tab choice are reset too; otherwise what one
// test left there would shape the next. Tests that need no server pass port 0.
void StoreAccount(int port) {
  auto& shared = core::SharedServerSettings::Instance();
  core::ServerSettings s = shared.Get();
  s.SetHost("127.0.0.1");
  s.SetPort(port);
  s.SetAccount(session::test::kAccount);
  s.SetPassword(session::test::kPassword);
  s.SetWord(core::settings_layout::kFlagsHistory, core::kDefaultListFlags);
  s.SetWord(core::settings_layout::kFlagsTrade, core::kDefaultListFlags);
  s.SetWord(core::settings_layout::kHistoryTab, 0);
  shared.Set(s);
}

// Goes by the model's column count, so a hidden column is listed too. Row() does the same, and the
// two line up index for index.
QStringList Headers(ui::GridListCtrl* list) {
  QStringList out;
  for (int c = 0; c < list->Model().columnCount(); ++c)
    out << list->Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  return out;
}

// Reads the model, not the painted cells. A caller that hid a column must drop it from the result
// itself, as the export test does.
QStringList Row(ui::GridListCtrl* list, int row) {
  QStringList out;
  for (int c = 0; c < list->Model().columnCount(); ++c) out << list->Model().Text(row, c);
  return out;
}

// The texts of a popup's items, "" for a separator.
QStringList MenuTexts(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QString() : a->text());
  return out;
}

QPoint CellCentre(ui::GridListCtrl* list, int row, int column) {
  return list->visualRect(list->Model().index(row, column)).center();
}

// The point is in the coordinates of the header's viewport, so clicks must be sent to that
// viewport and not to the header. sectionViewportPosition already allows for horizontal scrolling.
QPoint HeaderCentre(ui::GridListCtrl* list, int column) {
  QHeaderView* h = list->horizontalHeader();
  return QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
}

// Binary mode keeps CR LF as written, which ParseCsv insists on. A file that cannot be opened
// gives an empty string.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An RFC 4180 reader of its own (quoted fields, doubled quotes, CRLF rows), so the test does not
// read the file with the code that wrote it. Empty on a malformed file.
std::vector<QStringList> ParseCsv(const std::string& bytes) {
  // An empty input gives no rows, just as a malformed one does; the row counts the callers check
  // fail on both.
  std::vector<QStringList> rows;
  QStringList row;
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // Inside quotes a comma or a line end is plain data; a quote is the one character with a
    // meaning there.
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
        // A doubled quote stands for one, and the extra step skips its second half. In "wire,
        // ""first""" the three quotes at the end are read as one pair, which adds a quote to the
        // field, and then the closing quote.
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && field.empty() && !wasQuoted) {
      // A quote opens a field at its very start. After other characters, as in ab"c, it falls
      // through to the rejection below.
      quoted = wasQuoted = true;
    } else if (c == ',') {
      row << QString::fromStdString(field);
      field.clear();
      wasQuoted = false;
    } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      // The row's last field has no comma after it, so the line end has to store it before the row
      // is closed.
      row << QString::fromStdString(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      wasQuoted = false;
      // Steps over the LF of the pair, which would otherwise be taken for a bare line end and
      // reject the file.
      ++i;
    } else if (c == '\r' || c == '\n' || c == '"') {
      return {};  // a bare line end or quote is not RFC 4180
    } else {
      field += c;
    }
  }
  if (quoted || !field.empty() || !row.isEmpty()) return {};  // the last row must end in CRLF
  return rows;
}

// Types `file` into the save dialog `name` of `owner` and saves; true once the dialog took it.
bool SaveThroughDialog(QWidget* owner, const char* name, const std::filesystem::path& file) {
  QFileDialog* dialog = nullptr;
  // The dialog appears some time after the menu click, so the search is repeated until it is there
  // and visible. The condition also assigns `dialog` for the lines below.
  if (!QTest::qWaitFor(
          [&] { return (dialog = owner->findChild<QFileDialog*>(QString::fromLatin1(name))) && dialog->isVisible(); }))
    return false;
  // Both object names belong to Qt's own widget-based file dialog. With a platform dialog there
  // would be nothing to type into, and the helper returns false.
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
  if (!edit || !save) return false;
  // The folder is set through the API and just the bare file name is typed, which replaces the
  // name the dialog offers.
  dialog->setDirectory(QString::fromStdString(file.parent_path().string()));
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromStdString(file.filename().string()));
  QTest::mouseClick(save, Qt::LeftButton);
  // True means that Save was clicked, not that a file exists yet. Callers wait for exportFinished
  // or reportWritten before they read it.
  return true;
}

}  // namespace

// Each test builds its window with OpenView, or a view of its own, and drives it through clicks,
// menus and posted notifications. Results that depend on another thread or on the event loop are
// awaited with the QTRY macros, while plain compares follow once the state has settled. The
// account settings are shared by the process, so the tests that depend on them store them before
// the view opens.
class DesktopListsTest : public QObject {
  Q_OBJECT

  int folder_ = 0;
  // The table is built on the database, and the view's context on both. Members are destroyed in
  // reverse order of declaration, so keep these three in this order.
  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<trading::TradeTable> table_;
  std::unique_ptr<ui::CTerminalView> view_;
  // One folder serves the whole run, so the tests keep their file names apart: history.csv,
  // watch.csv and the numbered report folders.
  test::TempDir out_;

  // A test may call this again to get a second, fresh window, as the column state test does.
  // QVERIFY leaves just this helper when it fails; the calling test runs on with the failure
  // recorded.
  void OpenView(ui::FrameLayout layout, int width = 1100, std::shared_ptr<session::TrailingStops> trailing = {}) {
    // The old view must go first, because the next lines replace the database and the table it was
    // built on.
    view_.reset();
    // The counter gives every opening a new folder, so no database starts from the files of an
    // earlier one.
    db_ = test::MakeDatabase(core::ProfilesFolder() / std::to_string(++folder_));
    table_ = std::make_unique<trading::TradeTable>(*db_);
    ui::TerminalContext context = test::ContextOf(*db_, *table_);
    context.layout = layout;
    context.trailing = std::move(trailing);
    view_ = std::make_unique<ui::CTerminalView>(context);
    view_->resize(width, 400);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
  }

  // The event queue takes ownership of the event, so it has to come from the heap and is not
  // deleted here. The event is delivered before Post returns, but anything it starts on another
  // thread is not finished by then.
  void Post(int code) {
    QCoreApplication::postEvent(view_.get(), new ui::InternalEvent(code, 0));
    QCoreApplication::processEvents();
  }

  // Switches tabs with a real click on the tab bar, the way a user does, and waits for that tab's
  // list to show.
  void ClickTab(int tab) {
    QTabBar* tabs = view_->Tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    QTRY_VERIFY(view_->ListAt(tab)->isVisible());
  }

  // A position (with S/L, T/P, swap and commission) and a pending buy limit.
  void TwoTrades() {
    // The table is filled first and the view told afterwards; the notification carries no data, so
    // the view has to read the table. Volumes are in hundredths of a lot: 100 shows as 1.00 and 10
    // as 0.10. The pending order's open time is the last second of the leap day, shown as 23:59.
    table_->SetAccount(Account());
    const TradeRecord trades[] = {
        OpenTrade(11, 0, "EURUSD", 100, 1.2000, 1.1900, 1.2100, 1.2050, -1.25, -3.5, 50.0, kLeapDay + 3600),
        OpenTrade(13, 2, "USDCHF", 10, 0.9500, 0.9400, 0.9700, 0.9612, 0, 0, 0, kLeapDay + 86399)};
    QVERIFY(table_->SetTrades(trades, 2));
    Post(core::NotifyTrades);
  }

  // Loads History() into the History tab through a scripted server and shows the tab.
  void LoadHistory(FakeServer& server) {
    // The stored port is what leads the view to this server, so it is set before the view exists.
    StoreAccount(server.port());
    OpenView(ui::FrameLayout::Desktop);
    ClickTab(ui::kTabHistory);
    Post(core::NotifyHistory);
    // Three records and the four summary rows below them. They come over a connection, hence the
    // waiting compare.
    QTRY_COMPARE(view_->History()->RowCount(), 3 + 4);
  }

 private slots:
  void initTestCase() {
    // Shown times must not follow the machine's zone.
    setenv("TZ", "Asia/Tokyo", 1);
    // Makes the C library take up the new zone. Tokyo is nine hours ahead of UTC, so a conversion
    // to local time would show 10:00 where the tests expect 01:00.
    tzset();
  }
  // Runs after each test function and takes the objects down in the order of their dependence:
  // view, table, database.
  void cleanup() {
    view_.reset();
    table_.reset();
    db_.reset();
  }

  void tradeColumnsMatchTheRecords() {
    StoreAccount(0);
    OpenView(ui::FrameLayout::Desktop);
    TwoTrades();
    ui::TradeList* list = view_->Trade();
    QVERIFY(list->horizontalHeader()->isVisible());  // shown by default on the desktop
    QCOMPARE(Headers(list), (QStringList{"Ticket", "Time", "Type", "Lots", "Symbol", "Price", "S/L", "T/P",
                                         "Current Price", "Swap", "Commission", "Profit"}));
    // The summary row below the trades is not counted; it is row 2 in the checks that follow.
    QCOMPARE(list->TradeRows(), 2);
    QCOMPARE(Row(list, 0), (QStringList{"11", "2000.02.29 01:00", "buy", "1.00", "EURUSD", "1.2000", "1.1900", "1.2100",
                                        "1.2050", "-1.25", "-3.50", "50.00"}));
    // A pending order shows the price it waits for, and no money yet.
    QCOMPARE(Row(list, 1), (QStringList{"13", "2000.02.29 23:59", "blimit", "0.10", "USDCHF", "0.9500", "0.9400",
                                        "0.9700", "0.9612", "", "", ""}));
    // What the cells say is what the trade table holds.
    for (int row = 0; row < 2; ++row) {
      TradeRecord t;
      // The row's item data is the key under which the table finds the trade, so this ties the row
      // on the screen to its record without relying on the order of the rows.
      QVERIFY(table_->FindTrade(list->Model().ItemData(row), t));
      QCOMPARE(list->Model().Text(row, ui::kTradeTicket).toInt(), t.Ticket());
      // The shown text is turned back into a number and compared as a double, which QCOMPARE does
      // with a small relative tolerance.
      QCOMPARE(list->Model().Text(row, ui::kTradePrice).toDouble(), t.OpenPrice());
      QCOMPARE(list->Model().Text(row, ui::kTradeStopLoss).toDouble(), t.StopLoss());
      QCOMPARE(list->Model().Text(row, ui::kTradeTakeProfit).toDouble(), t.TakeProfit());
      QCOMPARE(list->Model().Text(row, ui::kTradeCurrentPrice).toDouble(), t.ClosePrice());
    }
    // The summary's labels span the columns up to the value in the Profit column.
    QCOMPARE(list->Model().Text(2, 0), QStringLiteral("Profit:"));
    // The position's 50.00 profit less 1.25 swap and 3.50 commission. The pending order adds
    // nothing.
    QCOMPARE(list->Model().Text(2, ui::kTradeProfit), QStringLiteral("45.25"));
    // Profit is column 11, so a span of 11 covers columns 0 to 10 and ends just before the value.
    QCOMPARE(list->columnSpan(2, 0), int(ui::kTradeProfit));
    QCOMPARE(list->columnSpan(0, 0), 1);

    // The position's price moves: the row follows.
    TradeRecord moved =
        OpenTrade(11, 0, "EURUSD", 100, 1.2000, 1.1900, 1.2100, 1.2071, -1.25, -3.5, 71.0, kLeapDay + 3600);
    // SetTrades replaces the whole set. Passing one trade also removes the pending order, which
    // the row count below confirms.
    QVERIFY(table_->SetTrades(&moved, 1));
    Post(core::NotifyTrades);
    QTRY_COMPARE(list->Model().Text(0, ui::kTradeCurrentPrice), QStringLiteral("1.2071"));
    QCOMPARE(list->TradeRows(), 1);
  }

  void historyColumnsEndWithTheResultingBalance() {
    FakeServer server([](Peer& p, int) { ServeHistory(p, History()); });
    LoadHistory(server);
    ui::HistoryList* list = view_->History();
    QCOMPARE(Headers(list), (QStringList{"Ticket", "Time", "Type", "Lots", "Symbol", "Price", "S/L", "T/P",
                                         "Close Time", "Close Price", "Swap", "Commission", "Profit"}));
    // Counts the summary rows alone: profit, deposits, credit and balance.
    QCOMPARE(list->TotalRows(), 4);
    // In the time order: the deposit (opened at 0:00), the buy (closed 2:00), the limit (2:30).
    const QStringList expected[] = {
        {"103", "2000.02.29 00:00", "balance", "", "wire, \"first\"", "", "", "", "", "", "", "", "1000.00"},
        {"101", "2000.02.29 01:00", "buy", "1.50", "EURUSD", "1.2345", "1.2300", "1.2400", "2000.02.29 02:00", "1.2375",
         "-1.00", "-2.00", "30.00"},
        {"102", "2000.02.29 00:01", "blimit", "1.50", "GBPUSD", "1.2345", "0.0000", "0.0000", "2000.02.29 02:30",
         "0.0000", "0.00", "0.00", "0.00"},
        {"Profit/Loss:", "", "", "", "", "", "", "", "", "", "", "", "27.00"},
        {"Deposit/Withdrawal:", "", "", "", "", "", "", "", "", "", "", "", "1000.00"},
        {"Credit Facility:", "", "", "", "", "", "", "", "", "", "", "", "0.00"},
        {"Balance:", "", "", "", "", "", "", "", "", "", "", "", "1027.00"},
    };
    // Profit/Loss is the buy's 30.00 less 2.00 commission and 1.00 swap, so 27.00; the cancelled
    // order adds 0. With the deposit of 1000.00 and no credit the balance is 1027.00.
    for (int r = 0; r < 7; ++r) QCOMPARE(Row(list, r), expected[r]);
    // The label covers columns 0 to 11 and leaves column 12, Profit, to the value.
    QCOMPARE(list->columnSpan(6, 0), 12);
  }

  void headerMenuHidesAColumnAndTheStateRoundTrips() {
    StoreAccount(0);
    OpenView(ui::FrameLayout::Desktop);
    TwoTrades();
    ui::TradeList* list = view_->Trade();
    // Laid out by the list itself so far, across the whole width.
    QCoreApplication::processEvents();
    // While this is false the list fits its columns to the window itself. Dragging a divider turns
    // it on, and "Arrange" turns it off again at the end of the test.
    QVERIFY(!list->UserSizedColumns());
    int fitted = 0;
    for (int c = 0; c < ui::kTradeColumnCount; ++c) fitted += list->columnWidth(c);
    QCOMPARE(fitted, list->ClientWidth());
    // Set up before the menu is used, so that the signal sent on hiding the column is caught.
    QSignalSpy changed(list, &ui::GridListCtrl::columnsChanged);
    QHeaderView* header = list->horizontalHeader();
    QVERIFY(
        test::ChooseFromContextMenu(header->viewport(), HeaderCentre(list, ui::kTradeStopLoss), "S/L", [](QMenu* menu) {
          QCOMPARE(menu->objectName(), QStringLiteral("columnsMenu"));
          QCOMPARE(menu->actions().size(), int(ui::kTradeColumnCount));
        }));
    QTRY_VERIFY(list->isColumnHidden(ui::kTradeStopLoss));
    QVERIFY(!changed.isEmpty());

    // The user drags the Ticket column's right divider 40 pixels to the right.
    const int before = list->columnWidth(ui::kTradeTicket);
    // The last pixel of the Ticket section. It lies within the grip margin of the divider, so the
    // header takes the press as the start of a resize and not as a click on the column.
    const int edge = header->sectionViewportPosition(ui::kTradeTicket) + before - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 20, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 40, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    QTRY_COMPARE(list->columnWidth(ui::kTradeTicket), before + 40);
    QVERIFY(list->UserSizedColumns());
    // The list's own arranging (after a trade change, a resize) leaves the user's widths alone.
    Post(core::NotifyTrades);
    // The window shrinks from 1100 to 1000 pixels, which would change the widths if the list still
    // fitted them itself.
    view_->resize(1000, 400);
    QCoreApplication::processEvents();
    QCOMPARE(list->columnWidth(ui::kTradeTicket), before + 40);

    // A copy taken by value, so it outlives the view that OpenView is about to replace.
    const QList<ui::ColumnState> state = list->Columns();
    QCOMPARE(state.size(), int(ui::kTradeColumnCount));
    QVERIFY(!state[ui::kTradeStopLoss].visible);
    QCOMPARE(state[ui::kTradeTicket], (ui::ColumnState{before + 40, true}));

    // A workspace restores it into a new window.
    OpenView(ui::FrameLayout::Desktop);
    ui::TradeList* restored = view_->Trade();
    // The new window must start out different, or the compare after SetColumns would pass without
    // anything having been restored.
    QVERIFY(restored->Columns() != state);
    restored->SetColumns(state);
    QCOMPARE(restored->Columns(), state);
    QVERIFY(restored->isColumnHidden(ui::kTradeStopLoss));

    // States that would hide every column keep one; silly widths are bounded.
    QList<ui::ColumnState> none(ui::kTradeColumnCount, ui::ColumnState{-5, false});
    // Every column is now hidden with a width of -5, except that column 0 asks for 1073741824
    // pixels. The checks want at least one column shown and column 0 no wider than 4000.
    none[0].width = 1 << 30;
    restored->SetColumns(none);
    int shown = 0;
    for (const auto& c : restored->Columns()) shown += c.visible ? 1 : 0;
    QVERIFY(shown >= 1);
    QVERIFY(restored->columnWidth(0) <= 4000);

    // "Arrange" from the menu fits the shown columns to the width again.
    restored->SetColumns(state);
    QVERIFY(test::ChooseFromContextMenu(restored->viewport(), QPoint(5, 5), "Arrange"));
    QTRY_VERIFY(!restored->UserSizedColumns());
    int sum = 0;
    // Hidden columns take no space, so the shown ones alone have to fill the client width, as all
    // twelve did at the start.
    for (int c = 0; c < ui::kTradeColumnCount; ++c) sum += restored->isColumnHidden(c) ? 0 : restored->columnWidth(c);
    QCOMPARE(sum, restored->ClientWidth());
  }

  void journalTabShowsLinesFromOtherThreadsAndFilters() {
    OpenView(ui::FrameLayout::Desktop);
    QCOMPARE(view_->TabCount(), 6);
    QCOMPARE(view_->Tabs()->tabText(ui::kTabJournal), QStringLiteral("Journal"));
    ClickTab(ui::kTabJournal);
    ui::JournalList* list = view_->Journal();
    QVERIFY(list->isVisible());

    // The thread is joined first, so all three lines have been logged before the checks begin.
    // They still reach the list through the event loop, which is why the first look at it waits.
    std::thread([] {
      core::Log(core::Info, "journal tab probe %d from a worker", 1);
      core::Log(core::Error, "journal tab probe %d failed", 2);
      core::Log(core::Info, "something else");
    }).join();
    // Column 0 holds the time and column 1 the text. The whole text must match, and -1 means that
    // no row has it.
    auto rowOf = [list](const QString& text) {
      for (int r = 0; r < list->RowCount(); ++r)
        if (list->Model().Text(r, 1) == text) return r;
      return -1;
    };
    // Waits for the line logged last. Once it is in the list the two before it are as well, so the
    // checks below need no wait.
    QTRY_VERIFY(rowOf("something else") >= 0);
    const int first = rowOf("journal tab probe 1 from a worker");
    QVERIFY(first >= 0);
    QCOMPARE(rowOf("journal tab probe 2 failed"), first + 1);  // newest last
    QCOMPARE(list->Model().Icon(first + 1), 1);                // an error line is drawn red
    QCOMPARE(list->Model().Text(first, 0).size(), 19);         // "YYYY.MM.DD hh:mm:ss"

    // The filter keeps the matching lines, in any case.
    QLineEdit* filter = view_->findChild<QLineEdit*>(QStringLiteral("journalFilter"));
    QVERIFY(filter && filter->isVisible());
    QTest::keyClicks(filter, QStringLiteral("TAB PROBE"));
    // "something else" drops out and both probe lines stay, although the filter was typed in
    // capitals.
    QTRY_COMPARE(list->RowCount(), 2);
    QCOMPARE(list->Model().Text(1, 1), QStringLiteral("journal tab probe 2 failed"));
    // A line logged meanwhile joins the filtered rows when it matches.
    core::Log(core::Info, "journal tab probe 3");
    core::Log(core::Info, "not shown");
    // Two earlier probes and the new one. "not shown" does not contain the filter text and stays
    // out.
    QTRY_COMPARE(list->RowCount(), 3);

    // Two lines selected and copied with Ctrl+C, as the journal file has them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(list, 0, 1));
    // Shift extends the selection from the row clicked before, giving rows 0 and 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(list, 1, 1));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    const QStringList lines = copied.split(QLatin1Char('\n'));
    // Exactly two parts also means that there is no line end after the last line, since that would
    // add an empty third part.
    QCOMPARE(lines.size(), 2);
    // A copied line is the shown time, one space and the text.
    QCOMPARE(lines[0], list->Model().Text(0, 0) + QStringLiteral(" journal tab probe 1 from a worker"));
    QVERIFY(lines[1].endsWith(QStringLiteral(" journal tab probe 2 failed")));

    filter->clear();
    // This test alone logged five lines. The journal may hold others from the same process, so the
    // check is a lower bound.
    QTRY_VERIFY(list->RowCount() >= 5);
    QVERIFY(list->RowCount() <= ui::JournalList::kMaxRows);
  }

  void exportWritesWhatTheListShows() {
    FakeServer server([](Peer& p, int) { ServeHistory(p, History()); });
    LoadHistory(server);
    ui::HistoryList* list = view_->History();
    // The user hides the Time column first: the file leaves it out too.
    QVERIFY(test::ChooseFromContextMenu(list->horizontalHeader()->viewport(), HeaderCentre(list, 1), "Time"));
    QTRY_VERIFY(list->isColumnHidden(1));

    // The second argument of exportFinished, index 1 below, tells whether the file was written.
    QSignalSpy finished(list, &ui::GridListCtrl::exportFinished);
    const auto file = out_.path() / "history.csv";
    // The callback gets the open menu and checks its items in full. In this layout "Save as
    // Report..." and "Export to CSV" join the items the compact layout has.
    QVERIFY(test::ChooseFromContextMenu(list->viewport(), CellCentre(list, 0, 2), "Export to CSV", [](QMenu* menu) {
      QCOMPARE(MenuTexts(menu),
               (QStringList{"View", "", "All History", "3 Months", "Last Month", "Last Week", "Today", "",
                            "Save as Report...", "", "Arrange", "Header", "Grid", "", "Export to CSV"}));
    }));
    QVERIFY(SaveThroughDialog(list, "exportCsvDialog", file));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0][1].toBool(), true);

    const std::vector<QStringList> rows = ParseCsv(ReadAll(file));
    // The header, the three records and the four summary rows.
    QCOMPARE(int(rows.size()), 1 + 7);
    QCOMPARE(rows[0], (QStringList{"Ticket", "Type", "Lots", "Symbol", "Price", "S/L", "T/P", "Close Time",
                                   "Close Price", "Swap", "Commission", "Profit"}));
    for (int r = 0; r < 7; ++r) {
      // Row() reads hidden columns too, so Time, at index 1, is taken out before comparing with
      // the file.
      QStringList shown = Row(list, r);
      shown.removeAt(1);
      QCOMPARE(rows[size_t(r) + 1], shown);
    }
    QCOMPARE(rows[1][3], QStringLiteral("wire, \"first\""));  // quoted in the file, whole again here
    QCOMPARE(rows[7], (QStringList{"Balance:", "", "", "", "", "", "", "", "", "", "", "1027.00"}));

    // The folder goes away while the file is written: a warning naming the file, and no file.
    const auto missing = out_.path() / "gone" / "history.csv";
    std::filesystem::create_directories(missing.parent_path());
    // Created after the successful export, so it holds nothing but what the failing one reports.
    test::MessageRecorder messages;
    // The hook is handed the path about to be written and removes its folder. The folder has to
    // exist until then, since the save dialog must still be able to open it.
    core::SetWriteHookForTests(
        [](const std::filesystem::path& path) { std::filesystem::remove_all(path.parent_path()); });
    // Triggers the same action directly, without going through the context menu again.
    list->ExportCsvAction()->trigger();
    QVERIFY(SaveThroughDialog(list, "exportCsvDialog", missing));
    QTRY_COMPARE(finished.size(), 2);
    // The hook is global to the process and would break every later write if it stayed set.
    core::SetWriteHookForTests({});
    QCOMPARE(finished[1][1].toBool(), false);
    QCOMPARE(messages.messages.size(), size_t(1));
    QVERIFY(messages.messages[0].text.contains(QString::fromStdString(missing.string())));
    QVERIFY(!std::filesystem::exists(missing));
  }

  void saveAsReportWritesHtmlOrCsvByTheName() {
    FakeServer server([](Peer& p, int) { ServeHistory(p, History()); });
    LoadHistory(server);
    ui::HistoryList* list = view_->History();
    QSignalSpy written(list, &ui::HistoryList::reportWritten);
    test::MessageRecorder messages;
    struct Case {
      const char* name;
      const char* starts;  // what the file begins with
      const char* holds;
    };
    // The file name's extension picks the format, and its case does not matter: .HTM gives HTML as
    // .html does. The last case also checks that the quotes in the comment are escaped.
    const Case cases[] = {
        {"statement.csv", "ticket,open_time,type,lots,symbol", "101,2000-02-29 01:00:00,buy,1.50,EURUSD,1.2345"},
        {"statement.html", "<!DOCTYPE html>", "EURUSD"},
        {"statement.HTM", "<!DOCTYPE html>", "wire, &quot;first&quot;"},
    };
    int n = 0;
    for (const Case& c : cases) {
      // Each in a folder of its own: the dialog's completion would offer the earlier files.
      const auto file = out_.path() / ("report" + std::to_string(++n)) / c.name;
      std::filesystem::create_directories(file.parent_path());
      QVERIFY2(test::ChooseFromContextMenu(list->viewport(), CellCentre(list, 0, 2), "Save as Report..."), c.name);
      QVERIFY2(SaveThroughDialog(list, "saveReportDialog", file), c.name);
      QTRY_VERIFY2(!written.isEmpty(), c.name);
      // takeFirst empties the spy, so the next round waits for its own signal. On failure the
      // recorded message box text, if there is one, says why.
      QVERIFY2(written.takeFirst()[1].toBool(),
               messages.messages.empty() ? c.name : qPrintable(messages.messages[0].text));
      const std::string text = ReadAll(file);
      // Searching backwards from position 0 can match at the start alone, so this is a "begins
      // with" test.
      QVERIFY2(text.rfind(c.starts, 0) == 0, c.name);
      QVERIFY2(text.find(c.holds) != std::string::npos, c.name);
    }
    // The CSV is the statement's: the header row and one row per record.
    const std::vector<QStringList> rows = ParseCsv(ReadAll(out_.path() / "report1" / "statement.csv"));
    // Unlike "Export to CSV", the statement leaves out the summary rows, so three records give
    // four rows and not eight.
    QCOMPARE(int(rows.size()), 1 + 3);
    QCOMPARE(rows[0].join(QLatin1Char(',')).toStdString(), std::string(report::kCsvHeader));
  }

  // The desktop Trade tab's position menu: "Trailing Stop" with its distances, each sent on a
  // connection of its own; "Custom..." asks for the distance in a dialog. A pending order has none.
  void desktopTradeMenuSetsATrailingStop() {
    // The server's handler writes `asked` while the test reads it, so both sides take the lock.
    // The two are declared before the server, whose handler refers to them, and so outlive it.
    std::mutex mutex;
    std::vector<link::TrailingStopRequest> asked;
    // Runs for each connection: one login, one request, one reply. Requests of another kind get
    // the same successful result but are not recorded.
    FakeServer server([&](Peer& peer, int) {
      if (!peer.AcceptLogin()) return;
      auto r = peer.Read();
      if (!r) return;
      if (auto* t = std::get_if<link::TrailingStopRequest>(&*r)) {
        std::lock_guard hold(mutex);
        asked.push_back(*t);
      }
      peer.Send(link::BuildResultReply(0));
      peer.DrainUntilClosed();
    });
    StoreAccount(server.port());
    // Reads the server's address from the shared settings, so StoreAccount has to come first.
    auto trailing = std::make_shared<session::TrailingStops>(core::SharedServerSettings::Instance());
    OpenView(ui::FrameLayout::Desktop, 1100, trailing);
    TwoTrades();
    ui::TradeList* trade = view_->Trade();
    // Returns a copy made under the lock, so the checks can look at it while the server goes on
    // adding.
    auto sent = [&] {
      std::lock_guard hold(mutex);
      return asked;
    };
    // Chooses `text` in the submenu of row `row`'s context menu.
    auto choose = [&](int row, const QString& text, QStringList* texts = nullptr) {
      // The left click selects the row first, since the order items of the menu apply to the
      // selected trade.
      QTest::mouseClick(trade->viewport(), Qt::LeftButton, {}, CellCentre(trade, row, 1));
      // The item name is left empty because the wanted item sits in a submenu; the callback makes
      // the choice itself.
      return test::ChooseFromContextMenu(trade->viewport(), CellCentre(trade, row, 1), QString(), [&](QMenu* menu) {
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
          if (a->text() == QStringLiteral("Trailing Stop")) item = a;
        if (texts) *texts = MenuTexts(menu);
        // Leaves after `texts` is filled, so a menu without the item, like the pending order's,
        // can still be checked.
        if (!item || !item->menu()) return;
        QMenu* sub = item->menu();
        // The submenu opens on this click and may take a moment. Its geometry is of use only once
        // it is visible.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        if (!QTest::qWaitFor([&] { return sub->isVisible(); }, 5000)) return;
        if (texts) *texts << MenuTexts(sub);
        for (QAction* a : sub->actions())
          if (a->text() == text) QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(a).center());
      });
    };
    QStringList texts;
    QVERIFY(choose(0, "20 points", &texts));
    // The main menu comes first and the submenu's items, from "Off" on, are appended to it.
    QCOMPARE(texts, (QStringList{"New Order",
                                 "Modify Order",
                                 "Close Order",
                                 "Trailing Stop",
                                 "",
                                 "Arrange",
                                 "Profit as Points",
                                 "Show on the Chart",
                                 "",
                                 "Header",
                                 "Grid",
                                 "",
                                 "Export to CSV",
                                 "Off",
                                 "",
                                 "10 points",
                                 "15 points",
                                 "20 points",
                                 "30 points",
                                 "50 points",
                                 "100 points",
                                 "",
                                 "Custom..."}));
    QTRY_COMPARE(int(sent().size()), 1);
    QCOMPARE(sent()[0], (link::TrailingStopRequest{11, 20}));
    // The request is recorded before the server replies, so the label may follow a little later
    // and is waited for separately.
    QTRY_COMPARE(trailing->Label(11), std::string("trailing 20 pts (server)"));

    QVERIFY(choose(0, "Custom..."));
    QInputDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = view_->findChild<QInputDialog*>(QStringLiteral("trailingStopDialog"))) &&
                dialog->isVisible());
    // The dialog starts from the distance now in force, the 20 points set above.
    QCOMPARE(dialog->intValue(), 20);
    auto* edit = dialog->findChild<QLineEdit*>();
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, "35");
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_COMPARE(int(sent().size()), 2);
    QCOMPARE(sent()[1], (link::TrailingStopRequest{11, 35}));
    QTRY_COMPARE(trailing->Label(11), std::string("trailing 35 pts (server)"));

    QVERIFY(choose(0, "Off"));
    QTRY_COMPARE(int(sent().size()), 3);
    // "Off" is sent as an ordinary request with a distance of 0.
    QCOMPARE(sent()[2], (link::TrailingStopRequest{11, 0}));
    QTRY_COMPARE(trailing->Place(11), session::TrailPlace::None);

    // A pending order trails nothing: its menu has no such item.
    QVERIFY(choose(1, "", &texts));
    QVERIFY(!texts.contains(QStringLiteral("Trailing Stop")));
    trailing->Join();
  }

  void compactLayoutKeepsFourColumnsAndItsMenus() {
    StoreAccount(0);
    OpenView(ui::FrameLayout::Compact, 320,
             std::make_shared<session::TrailingStops>(core::SharedServerSettings::Instance()));
    // One tab fewer than on the desktop, as there is no Journal.
    QCOMPARE(view_->TabCount(), 5);
    QVERIFY(!view_->Journal());
    TwoTrades();
    ui::TradeList* trade = view_->Trade();
    QCOMPARE(Headers(trade), (QStringList{"Type", "Lots", "Symbol", "Profit"}));
    QCOMPARE(Headers(view_->History()), (QStringList{"Type", "Lots", "Symbol", "Profit"}));
    // StoreAccount stores the same default flags for both layouts; here they leave the header
    // hidden, while the desktop shows it.
    QVERIFY(!trade->horizontalHeader()->isVisible());
    // This layout shows the symbol in lower case, where the desktop's row has "EURUSD".
    QCOMPARE(Row(trade, 0), (QStringList{"buy", "1.00", "eurusd", "50.00"}));
    // The summary label keeps to its own cell here and does not span up to the value.
    QCOMPARE(trade->columnSpan(2, 0), 1);
    // The lists other than Market Watch may be resized, in this layout too.
    QCOMPARE(trade->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

    // On a selected position, with trailing stops kept: still the four-column menu, nothing added.
    QTest::mouseClick(trade->viewport(), Qt::LeftButton, {}, CellCentre(trade, 0, 1));
    QVERIFY(test::ChooseFromContextMenu(trade->viewport(), CellCentre(trade, 0, 1), QString(), [](QMenu* menu) {
      QCOMPARE(MenuTexts(menu), (QStringList{"New Order", "Modify Order", "Close Order", "", "Arrange",
                                             "Profit as Points", "Show on the Chart", "", "Header", "Grid"}));
    }));
    ClickTab(ui::kTabHistory);
    QVERIFY(test::ChooseFromContextMenu(view_->History()->viewport(), QPoint(5, 5), QString(), [](QMenu* menu) {
      QCOMPARE(MenuTexts(menu), (QStringList{"View", "", "All History", "3 Months", "Last Month", "Last Week", "Today",
                                             "", "Arrange", "Header", "Grid"}));
    }));
    // The header has no column menu here.
    QCOMPARE(trade->horizontalHeader()->contextMenuPolicy(), Qt::DefaultContextMenu);
  }

  void desktopHeaderLeavesTheCompactChoiceStored() {
    StoreAccount(0);
    OpenView(ui::FrameLayout::Desktop);
    ui::TradeList* trade = view_->Trade();
    // The header is visible although the stored flags say hidden: StoreAccount wrote the defaults,
    // which contain that bit.
    QVERIFY(trade->horizontalHeader()->isVisible());
    // The view is closed before the settings are read, so that anything it stores on the way out
    // is part of the check.
    view_.reset();
    const int32_t stored = core::SharedServerSettings::Instance().Get().Word(core::settings_layout::kFlagsTrade);
    QCOMPARE(stored & ui::kFlagHeaderHidden, ui::kFlagHeaderHidden);
  }

  void marketWatchExportThroughItsHook() {
    // Market Watch is not part of the Terminal view, so this test builds its own database, table
    // and view. As locals they are destroyed in reverse order, the view first.
    auto db = test::MakeDatabase(core::ProfilesFolder() / "watch");
    for (const char* name : {"EURUSD", "GBPUSD"}) db->ShowSymbol(name);
    trading::TradeTable trades(*db);
    ui::CMarketWatchView view(test::ContextOf(*db, trades));
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ui::MarketWatchList* list = view.List();
    QVERIFY(list->RowCount() > 0);
    // Without the hook the menu must not offer the export. The same menu is opened again below,
    // once the hook is set.
    QVERIFY(test::ChooseFromContextMenu(list->viewport(), QPoint(5, 5), QString(), [](QMenu* menu) {
      QVERIFY(!MenuTexts(menu).contains(QStringLiteral("Export to CSV")));
    }));
    list->SetExportInMenu(true);
    QSignalSpy finished(list, &ui::GridListCtrl::exportFinished);
    QVERIFY(test::ChooseFromContextMenu(list->viewport(), QPoint(5, 5), "Export to CSV", [](QMenu* menu) {
      QCOMPARE(MenuTexts(menu).last(), QStringLiteral("Export to CSV"));
    }));
    const auto file = out_.path() / "watch.csv";
    QVERIFY(SaveThroughDialog(list, "exportCsvDialog", file));
    QTRY_COMPARE(finished.size(), 1);
    const std::vector<QStringList> rows = ParseCsv(ReadAll(file));
    QCOMPARE(int(rows.size()), 1 + list->RowCount());
    QCOMPARE(rows[0], (QStringList{"Symbol", "Bid", "Ask"}));
    QCOMPARE(rows[1], (QStringList{list->Model().Text(0, 0), list->Model().Text(0, 1), list->Model().Text(0, 2)}));
    // The second data row, so the file keeps the list's order and not just its first line.
    QCOMPARE(rows[2][0], QStringLiteral("GBPUSD"));
    // Its columns stay fixed.
    QCOMPARE(list->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  }

  void newsDatesInTheDesktopLayout() {
    struct Case {
      const char* text;
      const char* shown;
    };
    // Dots mean day before month and slashes month before day, so the first two both give 12
    // January. Text that does not form a full date, such as a bare time, a month of 13 or a
    // weekday name, comes back unchanged.
    const Case cases[] = {
        {"12.01.2005 10:30", "2005.01.12 10:30"}, {"1/12/2005 10:30", "2005.01.12 10:30"}, {"10:30", "10:30"},
        {"12.01.05 10:30", "12.01.05 10:30"},  // no four-digit year
        {"31.13.2005 10:30", "31.13.2005 10:30"}, {"Monday 10:30", "Monday 10:30"},
    };
    for (const Case& c : cases) QCOMPARE(ui::NewsDateText(c.text), QString::fromLatin1(c.shown));
  }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc file has to be included after the class
// definition; without it the class's meta-object would be missing at link time.
FW_UI_TEST_MAIN(DesktopListsTest)
#include "tst_DesktopLists.moc"
