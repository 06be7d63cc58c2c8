// The Market Watch pane: rows and prices from quotes and ticks, blue and red by direction,
// equal bid and ask shown once, the hide and show commands with their menu states, Arrange,
// New Order, and the Show Symbol dialog; a disconnected feed greyed and explained, quote ages.
#include <QDateTime>
#include <QHeaderView>
#include <QScreen>
#include <QToolTip>
#include <mutex>

#include "UiTestSupport.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "ui/frame/CMarketWatchView.h"
#include "ui/base/FrameGate.h"
#include "ui/base/InternalMessage.h"
#include "ui/dialogs/ShowSymbolDialog.h"
#include "ui/base/UiLink.h"

using namespace fw;

namespace {

core::TickRecord Tick(int16_t index, int32_t time, float bid, float ask) { return {index, time, bid, ask}; }

// Pixels of exactly `colour` in a cell's text area (the first column without its icon).
int CountPixels(ui::MarketWatchList* list, int row, int column, QColor colour) {
  const QImage image = list->viewport()->grab().toImage();
  const QRect cell = list->visualRect(list->Model().index(row, column)).adjusted(column == 0 ? 18 : 0, 0, 0, 0);
  int n = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      if (QColor(image.pixel(x, y)) == colour) ++n;
  return n;
}

QStringList Column0(ui::MarketWatchList* list) {
  QStringList names;
  for (int r = 0; r < list->RowCount(); ++r) names << list->Model().Text(r, 0);
  return names;
}

QAction* MenuItem(QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  return nullptr;
}

}  // namespace

class MarketWatchTest : public QObject {
  Q_OBJECT

  int folder_ = 0;
  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<ui::CMarketWatchView> view_;
  std::shared_ptr<core::NotificationBox> notices_ = std::make_shared<core::NotificationBox>();
  ui::TerminalContext Context() {
    ui::TerminalContext context = test::ContextOf(*db_, trading::TradeTable::Instance());
    context.notices = notices_;
    return context;
  }
  ui::MarketWatchList* list_ = nullptr;
  std::atomic<int> state_{1};

  // The view keeps the link it was given: a fresh one after the test changed TestLink.
  void Remake() {
    view_ = std::make_unique<ui::CMarketWatchView>(Context());
    view_->resize(300, 200);
    view_->show();
    list_ = view_->List();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
  }

  void Post(int code) {
    QCoreApplication::postEvent(view_.get(), new ui::InternalEvent(code, 0));
    QCoreApplication::processEvents();
  }

 private slots:
  void init() {
    test::TestLink().connectionState = [this] { return session::ConnectionState(state_.load()); };
    state_ = 1;
    auto& shared = core::SharedServerSettings::Instance();
    auto settings = shared.Get();
    settings.SetWord(core::settings_layout::kFlagsMarketWatch, core::kDefaultListFlags);
    shared.Set(settings);
    db_ = test::MakeDatabase(core::ProfilesFolder() / std::to_string(++folder_));
    for (const char* name : {"EURUSD", "GBPUSD", "USDJPY"}) db_->ShowSymbol(name);
    view_ = std::make_unique<ui::CMarketWatchView>(Context());
    view_->resize(300, 200);
    view_->show();
    list_ = view_->List();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
  }
  void cleanup() {
    view_.reset();
    db_.reset();
    test::TestLink().status = nullptr;
    test::TestLink().tickMs = nullptr;
  }

  // Not connected: the prices turn grey and the line above the list says why and since when;
  // connected again, both go.
  void disconnectedFeedIsMarked() {
    struct Case {
      session::ConnectionState state;
      int code;
      bool connectFailed;
      QString reason;
    };
    using S = session::ConnectionState;
    const Case cases[] = {
        {S::Failed, -1, true, QStringLiteral("server not reached")},
        {S::InvalidLogin, 6, false, QStringLiteral("invalid account")},
        {S::Waiting, 0, false, QStringLiteral("connection lost")},
        {S::ServerBusy, 4, false, QStringLiteral("server is busy")},
    };
    std::mutex mutex;
    session::SessionStatus status{S::Connected, 0, false, 1700000000};
    test::TestLink().status = [&] {
      std::lock_guard lock(mutex);
      return status;
    };
    Remake();
    const core::QuoteRecord quotes[] = {{1, 1000, 1.1f, 1.1002f, 1.2f, 1.0f}};
    db_->ApplyQuotes(quotes, 1);
    Post(core::NotifyQuotes);
    const core::TickRecord rise = Tick(1, 1001, 1.1005f, 1.1007f);
    db_->ApplyTicks(&rise, 1);
    Post(core::NotifyQuotes);
    const QColor blue(0, 0, 255), grey(140, 140, 140);
    QTRY_VERIFY(CountPixels(list_, 0, 1, blue) > 0);
    QVERIFY(view_->FeedLine()->isHidden());

    for (const Case& c : cases) {
      const int64_t since = 1700000000 + 3600 + c.code;
      {
        std::lock_guard lock(mutex);
        status = session::SessionStatus{c.state, c.code, c.connectFailed, since};
      }
      state_ = int(c.state);
      Post(core::NotifyConnection);
      const QString expected =
          QStringLiteral("Disconnected \u2014 %1, since %2")
              .arg(c.reason, QDateTime::fromSecsSinceEpoch(since).toString(QStringLiteral("HH:mm:ss")));
      QTRY_VERIFY(view_->FeedLine()->isVisible());
      QCOMPARE(view_->FeedLine()->text(), expected);
      QVERIFY(list_->geometry().top() >= view_->FeedLine()->geometry().bottom());
      QTRY_COMPARE(CountPixels(list_, 0, 1, blue), 0);
      QVERIFY(CountPixels(list_, 0, 1, grey) > 0);
      QVERIFY(CountPixels(list_, 0, 2, grey) > 0);

      {
        std::lock_guard lock(mutex);
        status = session::SessionStatus{S::Connected, 0, false, since + 5};
      }
      state_ = 1;
      Post(core::NotifyConnection);
      QTRY_VERIFY(view_->FeedLine()->isHidden());
      QTRY_VERIFY(CountPixels(list_, 0, 1, blue) > 0);
      QCOMPARE(CountPixels(list_, 0, 1, grey), 0);
    }
  }

  // Hovering a row shows how old its quote is.
  void quoteAgeIsTheRowsTooltip() {
    int64_t now = 5000000;
    test::TestLink().tickMs = [&now] { return now; };
    Remake();

    const core::QuoteRecord quotes[] = {{1, 3661, 1.1f, 1.1002f, 1.2f, 1.0f}};
    db_->ApplyQuotes(quotes, 1);
    Post(core::NotifyQuotes);
    QTRY_COMPARE(list_->Model().Text(0, 1), QStringLiteral("1.1000"));
    now += 7400;

    auto hover = [&](int row) {
      const QPoint at = list_->visualRect(list_->Model().index(row, 0)).center();
      QTest::mouseMove(list_->viewport(), at);
      QHelpEvent help(QEvent::ToolTip, at, list_->viewport()->mapToGlobal(at));
      QCoreApplication::sendEvent(list_->viewport(), &help);
      return QToolTip::text();
    };
    QCOMPARE(hover(0), QStringLiteral("Last quote 7 s ago (01:01:01 server time)"));
    QCOMPARE(hover(1), QStringLiteral("No quote yet"));
    state_ = 2;
    Post(core::NotifyConnection);
    QTRY_VERIFY(list_->Stale());
    now += 60000;
    QCOMPARE(hover(0), QStringLiteral("Last quote 67 s ago (01:01:01 server time), not live"));
  }

  void rowsAndPricesFromQuotesAndTicks() {
    QCOMPARE(Column0(list_), QStringList({"EURUSD", "GBPUSD", "USDJPY"}));
    const core::QuoteRecord quotes[] = {{1, 1000, 1.1f, 1.1002f, 1.2f, 1.0f}, {3, 1000, 110.5f, 110.53f, 111, 110}};
    db_->ApplyQuotes(quotes, 2);
    Post(core::NotifyQuotes);
    QCOMPARE(list_->Model().Text(0, 1), QStringLiteral("1.1000"));
    QCOMPARE(list_->Model().Text(0, 2), QStringLiteral("1.1002"));
    QCOMPARE(list_->Model().Text(2, 1), QStringLiteral("110.50"));
    QCOMPARE(list_->Model().Text(2, 2), QStringLiteral("110.53"));
    QCOMPARE(list_->Model().Text(1, 1), QStringLiteral("0.0000"));  // no quote yet: the new entry's zeros
    QCOMPARE(list_->Model().Icon(0), 2);
    // EURUSD rises, USDJPY falls.
    const core::TickRecord ticks[] = {Tick(1, 1001, 1.1005f, 1.1007f), Tick(3, 1001, 110.4f, 110.43f)};
    db_->ApplyTicks(ticks, 2);
    Post(core::NotifyQuotes);
    // Within one screen refresh of the first quotes: shown when the refresh ends.
    QTRY_COMPARE(list_->Model().Text(0, 1), QStringLiteral("1.1005"));
    QCOMPARE(list_->Model().Icon(0), 0);
    QCOMPARE(list_->Model().Icon(2), 1);
    const QColor blue(0, 0, 255), red(255, 0, 0);
    QTRY_VERIFY(CountPixels(list_, 0, 1, blue) > 0);
    QVERIFY(CountPixels(list_, 0, 2, blue) > 0);
    QCOMPARE(CountPixels(list_, 0, 1, red), 0);
    QVERIFY(CountPixels(list_, 2, 1, red) > 0);
    QCOMPARE(CountPixels(list_, 2, 1, blue), 0);
    QCOMPARE(CountPixels(list_, 0, 0, blue) + CountPixels(list_, 2, 0, red), 0);  // names keep their colour
    // A selected row is drawn in the highlight colours, not blue.
    list_->SelectRow(0);
    QTRY_COMPARE(CountPixels(list_, 0, 1, blue), 0);
  }

  // Ten thousand ticks, each posting code 3 as the feed does: the list is painted about once per
  // screen refresh, and once the burst is over it shows the last prices of every symbol.
  void aBurstOfChangesIsPaintedOncePerRefresh() {
    const int16_t indexes[] = {1, 2, 3};
    const float bases[] = {1.1f, 1.5f, 110.0f};
    auto bidOf = [&](int i) {
      const int step = i / 3;  // ticks of this symbol before the i-th
      return bases[i % 3] + float(step) * (i % 3 == 2 ? 0.001f : 0.00001f);
    };
    constexpr int kChanges = 10000;
    test::ExpectPaintsBounded(
        list_->viewport(), kChanges, ui::ScreenRefreshMs(),
        [&](int i) {
          const core::TickRecord tick = Tick(indexes[i % 3], 1000 + i, bidOf(i), bidOf(i) + 0.01f);
          db_->ApplyTicks(&tick, 1);
        },
        [&] { QCoreApplication::postEvent(view_.get(), new ui::InternalEvent(core::NotifyQuotes, 0)); });
    if (QTest::currentTestFailed()) return;
    for (int last = kChanges - 3; last < kChanges; ++last) {
      const int digits = last % 3 == 2 ? 2 : 4;
      QCOMPARE(list_->Model().Text(last % 3, 1), QString::number(bidOf(last), 'f', digits));
    }
  }

  void equalBidAndAskShownOnce() {
    const core::TickRecord ticks[] = {Tick(2, 1000, 1.5f, 1.5f)};
    db_->ApplyTicks(ticks, 1);
    Post(core::NotifyQuotes);
    QCOMPARE(list_->Model().Text(1, 1), list_->Model().Text(1, 2));
    QVERIFY(list_->SkipText(1, 1));
    QVERIFY(list_->SuppressGridLeft(1, 2));
    QVERIFY(!list_->SkipText(1, 2));
    QVERIFY(!list_->SuppressGridLeft(1, 1));
    // The Bid cell paints nothing but background and grid.
    const QImage image = list_->viewport()->grab().toImage();
    const QRect bid = list_->visualRect(list_->Model().index(1, 1)).adjusted(2, 2, -2, -2);
    const QColor base = list_->palette().color(QPalette::Base);
    for (int y = bid.top(); y <= bid.bottom(); ++y)
      for (int x = bid.left(); x <= bid.right(); ++x) QCOMPARE(QColor(image.pixel(x, y)), base);
  }

  // Price changes repaint only their own cells; what the screen shows after each must still be
  // what a whole paint of the list gives (a bid that becomes equal to the ask, or stops being
  // equal, changes the look of the ask cell too).
  void partialRepaintsMatchAWholePaint() {
    struct Step {
      float bid, ask;
    };
    const Step steps[] = {{1.1f, 1.1002f}, {1.1002f, 1.1002f}, {1.1f, 1.1002f},   {1.1f, 1.1f},
                          {1.1001f, 1.1f}, {1.0999f, 1.1003f}, {1.1003f, 1.1003f}};
    QWidget* window = list_->window();
    QWidget* viewport = list_->viewport();
    int32_t time = 1000;
    for (const Step& step : steps) {
      const core::TickRecord tick = Tick(1, ++time, step.bid, step.ask);
      db_->ApplyTicks(&tick, 1);
      Post(core::NotifyQuotes);
      QTRY_COMPARE(list_->Model().Text(0, 1), QString::number(step.bid, 'f', 4));
      QTRY_COMPARE(list_->Model().Text(0, 2), QString::number(step.ask, 'f', 4));
      QCoreApplication::processEvents();  // the paint the change asked for
      // The offscreen screen grabs the window's backing store as painted; grab() paints anew.
      const QPoint at = viewport->mapTo(window, QPoint(0, 0));
      const QImage shown = window->screen()
                               ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
                               .toImage();
      const QImage whole = viewport->grab().toImage();
      QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
    }
  }

  void emptyListRebuildsOnQuotes() {
    db_->HideAll();
    Post(core::NotifySymbols);
    QCOMPARE(list_->RowCount(), 0);
    db_->ShowSymbol("USDCHF");
    const core::TickRecord ticks[] = {Tick(4, 1000, 0.9f, 0.9003f)};
    db_->ApplyTicks(ticks, 1);
    Post(core::NotifyQuotes);
    QCOMPARE(Column0(list_), QStringList({"USDCHF"}));
    QCOMPARE(list_->Model().Text(0, 2), QStringLiteral("0.9003"));
  }

  // The session shows its default symbols without a symbols notification: the next quotes
  // bring the rows in, with their prices.
  void rowsFollowEntriesAddedWithoutASymbolsNotice() {
    db_->ShowSymbol("USDCHF");
    const core::TickRecord ticks[] = {Tick(4, 1000, 0.9f, 0.9003f)};
    db_->ApplyTicks(ticks, 1);
    Post(core::NotifyQuotes);
    QCOMPARE(Column0(list_), QStringList({"EURUSD", "GBPUSD", "USDJPY", "USDCHF"}));
    QCOMPARE(list_->Model().Text(3, 2), QStringLiteral("0.9003"));
  }

  void hideCommandsKeepASensibleSelection() {
    list_->SelectRow(2);
    view_->HideSymbol();
    QCOMPARE(Column0(list_), QStringList({"EURUSD", "GBPUSD"}));
    QCOMPARE(list_->SelectedIndex(), 1);  // the last row went: the new last one is selected
    list_->SelectRow(0);
    view_->HideSymbol();
    QCOMPARE(Column0(list_), QStringList({"GBPUSD"}));
    QCOMPARE(list_->SelectedIndex(), 0);
    view_->HideSymbol();
    QCOMPARE(list_->RowCount(), 0);
    QCOMPARE(list_->SelectedIndex(), -1);
    view_->HideSymbol();  // no selection: nothing happens
    QCOMPARE(db_->EntryCount(), 0);
    view_->ShowAllSymbols();
    QCOMPARE(Column0(list_), QStringList({"EURUSD", "GBPUSD", "USDJPY", "USDCHF"}));
    view_->HideAllSymbols();
    QCOMPARE(list_->RowCount(), 0);
    QCOMPARE(db_->EntryCount(), 0);
  }

  void menuStates() {
    struct Case {
      const char* what;
      std::function<void()> setup;
      int state;
      bool newOrder, chart, hide, hideAll, show, showAll;
    };
    const Case cases[] = {
        {"three of four, no selection", [] {}, 1, true, true, false, true, true, true},
        {"selection, disconnected", [this] { list_->SelectRow(1); }, 2, false, true, true, true, true, true},
        {"all shown", [this] { view_->ShowAllSymbols(); }, 1, true, true, false, true, false, false},
        {"empty", [this] { view_->HideAllSymbols(); }, 1, true, false, false, false, true, true},
    };
    for (const Case& c : cases) {
      c.setup();
      state_ = c.state;
      QMenu menu;
      list_->FillMenu(menu);
      QVERIFY2(MenuItem(menu, "New Order")->isEnabled() == c.newOrder, c.what);
      QVERIFY2(MenuItem(menu, "View Chart")->isEnabled() == c.chart, c.what);
      QVERIFY2(MenuItem(menu, "Hide Symbol")->isEnabled() == c.hide, c.what);
      QVERIFY2(MenuItem(menu, "Hide All Symbols")->isEnabled() == c.hideAll, c.what);
      QVERIFY2(MenuItem(menu, "Show Symbol...")->isEnabled() == c.show, c.what);
      QVERIFY2(MenuItem(menu, "Show All Symbols")->isEnabled() == c.showAll, c.what);
    }
    QMenu menu;
    list_->FillMenu(menu);
    QStringList texts;
    for (QAction* a : menu.actions())
      if (!a->isSeparator()) texts << a->text();
    QCOMPARE(texts.mid(texts.size() - 3), QStringList({"Arrange", "Header", "Grid"}));
    // Default flags: header hidden, grid shown; the toggles flip the check marks.
    QVERIFY(!MenuItem(menu, "Header")->isChecked());
    QVERIFY(MenuItem(menu, "Grid")->isChecked());
    QVERIFY(list_->horizontalHeader()->isHidden());
    MenuItem(menu, "Header")->trigger();
    MenuItem(menu, "Grid")->trigger();
    QVERIFY(!list_->horizontalHeader()->isHidden());
    QMenu again;
    list_->FillMenu(again);
    QVERIFY(MenuItem(again, "Header")->isChecked());
    QVERIFY(!MenuItem(again, "Grid")->isChecked());
  }

  void arrangeGivesThirtyPercentToEachPrice() {
    for (int width : {300, 257, 480}) {
      view_->resize(width, 200);
      QCoreApplication::processEvents();
      list_->Arrange();
      const int w = list_->viewport()->width();
      const int k = int(w * 0.3);
      QCOMPARE(list_->columnWidth(0), w - 2 * k);
      QCOMPARE(list_->columnWidth(1), k);
      QCOMPARE(list_->columnWidth(2), k);
    }
    QCOMPARE(list_->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  }

  void newOrderPostsTheSymbolIndex() {
    test::NotificationRecorder posted(*notices_);
    view_->NewOrder();  // no selection: the first row
    list_->SelectRow(2);
    view_->NewOrder();
    state_ = 2;
    view_->NewOrder();  // not connected: nothing
    const auto taken = posted.Taken();
    QCOMPARE(taken.size(), size_t(2));
    QCOMPARE(taken[0], std::make_pair(int(core::NotifyNewOrder), 1L));
    QCOMPARE(taken[1], std::make_pair(int(core::NotifyNewOrder), 3L));
  }

  void showSymbolDialogShowsPickedSymbols() {
    view_->HideAllSymbols();
    test::NotificationRecorder posted(*notices_);
    {
      ui::ShowSymbolDialog dialog(*db_, *notices_, nullptr);
      auto* symbols = dialog.findChild<QListWidget*>(QStringLiteral("symbols"));
      QCOMPARE(symbols->count(), 4);
      QCOMPARE(symbols->currentRow(), 0);
      symbols->setCurrentRow(3);
      dialog.findChild<QPushButton*>(QStringLiteral("show"))->click();  // USDCHF
      QCOMPARE(symbols->currentRow(), 2);                               // the last was taken: the one before it
      symbols->setCurrentRow(1);
      dialog.findChild<QPushButton*>(QStringLiteral("show"))->click();  // GBPUSD
      QCOMPARE(dialog.Pending(), QStringList({"USDCHF", "GBPUSD"}));
      QCOMPARE(db_->EntryCount(), 0);  // nothing shown before OK
      dialog.accept();
    }
    QCOMPARE(posted.Taken(), (std::vector<std::pair<int, long>>{{core::NotifySymbols, 0}}));
    Post(core::NotifySymbols);
    QCOMPARE(Column0(list_), QStringList({"USDCHF", "GBPUSD"}));
    {
      ui::ShowSymbolDialog dialog(*db_, *notices_, nullptr);
      auto* symbols = dialog.findChild<QListWidget*>(QStringLiteral("symbols"));
      QCOMPARE(symbols->count(), 2);
      // Taking the last two items runs Show All.
      dialog.findChild<QPushButton*>(QStringLiteral("show"))->click();
      dialog.findChild<QPushButton*>(QStringLiteral("show"))->click();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(db_->EntryCount(), 4);
    QCOMPARE(posted.Taken().size(), size_t(1));
  }

  void flagsGoBackToTheSettings() {
    list_->ToggleGrid();
    view_.reset();
    QCOMPARE(core::SharedServerSettings::Instance().Get().Word(core::settings_layout::kFlagsMarketWatch), 0x100);
    view_ = std::make_unique<ui::CMarketWatchView>(Context());
    QCOMPARE(view_->List()->Flags(), 0x100);
    view_->List()->ToggleGrid();
  }
};

FW_UI_TEST_MAIN(MarketWatchTest)
#include "tst_MarketWatch.moc"
