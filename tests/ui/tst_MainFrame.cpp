// The main frame: Market Watch above the Terminal view, notification dispatch to both panes, the title, the network
// indicator and its tooltip, the Tools menu and its Change Password state, the strip of a refused login, the
// fired-alert banner.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <mutex>
#include <random>

#include "UiTestSupport.h"
#include "history/HistoryCenter.h"
#include "inds/IndicatorFactory.h"
#include "support/SymbolFixtures.h"
#include "trading/TradeTable.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "ui/frame/CMainFrame.h"
#include "ui/base/InternalMessage.h"
#include "ui/terminal/TerminalLists.h"
#include "alerts/AlertTable.h"
#include "ui/base/UiLink.h"

using namespace fw;

namespace {

// Records the internal messages that reach a pane.
class PaneSpy : public QObject {
 public:
  // Code and parameter of each internal event, in arrival order. The tests compare whole entries,
  // so a lost, doubled or reordered message shows up as a wrong size or a wrong pair.
  std::vector<std::pair<int, long>> seen;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == ui::InternalEvent::Type()) {
      auto* ie = static_cast<ui::InternalEvent*>(e);
      seen.emplace_back(ie->code(), ie->param());
    }
    // False lets the event go on to the pane, so the spy watches without changing what the frame
    // and its panes do.
    return false;
  }
};

// Gives SYM100 to SYM123 for the 24 symbols used below. The equal length keeps text order and
// index order the same, so row 3 is SYM103 in either.
std::string SymbolName(int i) { return "SYM" + std::to_string(100 + i); }

}  // namespace

// The frame under test asks the shared test link for its connection state, byte count and clock. A
// test therefore steers it by assigning the three members below, then posting a notification or
// calling the timer handler itself.
class MainFrameTest : public QObject {
  Q_OBJECT

  std::atomic<int> state_{0};
  std::atomic<uint32_t> bytes_{0};
  // Milliseconds handed out as the tick clock. It moves only when a test assigns it, so silence of
  // two minutes needs no waiting. Unlike the two members above it is not atomic and must stay on
  // the test's own thread.
  int64_t now_ = 0;

 private slots:
  // Qt Test runs this before each test function. The callbacks read the members at the moment of
  // the call, so a later assignment takes effect without installing them again.
  void init() {
    state_ = 0;
    bytes_ = 0;
    now_ = 1000000;
    test::TestLink().connectionState = [this] { return session::ConnectionState(state_.load()); };
    test::TestLink().bytesReceived = [this] { return bytes_.load(); };
    test::TestLink().tickMs = [this] { return now_; };
    // A new object for each test, so nothing a frame stored there in the previous test carries
    // over.
    test::TestLink().indicator = std::make_shared<ui::UiLink::IndicatorMemory>();
    test::TestLink().status = nullptr;
    // The flag is global to the process. A failed check leaves its test function at once, before
    // that test's own clearing, so it is cleared here as well.
    core::ClearStopFlagForTests();
  }

  void dispatchForwardsEveryCodeInOrder() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "dispatch");
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    const core::NotificationBox& notices = *frame.Context().notices;
    PaneSpy spy;
    PaneSpy lower;
    frame.MarketWatch()->installEventFilter(&spy);
    frame.Terminal()->installEventFilter(&lower);
    // From another thread, as the session posts them; 42 is outside the table.
    std::thread([&notices] {
      // The parameters 0, 5 and -3 differ so that a mix-up of code and parameter, or a lost sign,
      // is noticed. The join makes sure all three are posted before the waiting below starts.
      notices.Post(core::NotifySymbols, 0);
      notices.Post(core::NotifyQuotes, 5);
      notices.Post(42, -3);
    }).join();
    QTRY_COMPARE(spy.seen.size(), size_t(3));
    QTRY_COMPARE(lower.seen.size(), size_t(3));
    // Written as numbers rather than names, so a changed value of a notification code fails here
    // too.
    QCOMPARE(spy.seen[0], std::make_pair(1, 0L));
    QCOMPARE(spy.seen[1], std::make_pair(3, 5L));
    QCOMPARE(spy.seen[2], std::make_pair(42, -3L));
    QCOMPARE(lower.seen, spy.seen);
  }

  // A flood of ticks posts one code 3 while one waits; a change after the frame took it posts
  // again; a user's code 12 is never merged.
  void waitingNotificationsAreNotRepeated() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "merge");
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    const core::NotificationBox& notices = *frame.Context().notices;
    PaneSpy spy;
    frame.MarketWatch()->installEventFilter(&spy);
    std::thread([&notices] {
      // The GUI thread is blocked in join() meanwhile and cannot take the first code 3, so all
      // 10,000 posts meet one that still waits. If events ran during the loop, the number
      // delivered would vary.
      for (int i = 0; i < 10000; ++i) notices.Post(core::NotifyQuotes);
      notices.Post(core::NotifyAccount);
      notices.Post(core::NotifyNewOrder, 0);
      notices.Post(core::NotifyNewOrder, 0);
    }).join();
    // Four is one merged code 3, one code 8 and two separate codes 12.
    QTRY_COMPARE(spy.seen.size(), size_t(4));
    // The wait above ends as soon as the fourth message is there. Running the events once more
    // gives a surplus fifth one the chance to appear before the count is compared again.
    QCoreApplication::processEvents();
    QCOMPARE(spy.seen.size(), size_t(4));
    QCOMPARE(spy.seen[0], std::make_pair(3, 0L));
    QCOMPARE(spy.seen[1], std::make_pair(8, 0L));
    QCOMPARE(spy.seen[2], std::make_pair(12, 0L));
    QCOMPARE(spy.seen[3], std::make_pair(12, 0L));
    notices.Post(core::NotifyQuotes);
    QTRY_COMPARE(spy.seen.size(), size_t(5));
    QCOMPARE(spy.seen[4], std::make_pair(3, 0L));
  }

  void panesHalfAndHalf() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "panes");
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    // The splitter shares out its height when it is laid out, so the sizes are read after the
    // window is exposed.
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.Splitter()->orientation(), Qt::Vertical);
    QCOMPARE(frame.Splitter()->widget(0), frame.MarketWatch());
    QCOMPARE(frame.Splitter()->widget(1), frame.Terminal());
    const QList<int> sizes = frame.Splitter()->sizes();
    // The two halves may differ by the handle's width plus one pixel, since an odd height cannot
    // be divided equally.
    QVERIFY(std::abs(sizes[0] - sizes[1]) <= frame.Splitter()->handleWidth() + 1);
    // New Order from the Market Watch reaches the Terminal view, which brings the Trade tab forward.
    frame.Terminal()->SelectTab(ui::kTabNews);
    // The view starts on another tab so that the switch to Trade can be seen, and the connection
    // is up because New Order is disabled without it.
    state_ = 1;
    frame.MarketWatch()->NewOrder();
    QTRY_COMPARE(frame.Terminal()->CurrentTab(), ui::kTabTrade);
  }

  // "Chart" on two rows of Market Watch opens two charts at once; "Chart" on a charted symbol
  // brings its window forward. Under a burst of 10,000 ticks over 24 symbols each chart is told of
  // its own symbol's moves and of no other: afterwards neither has a series change left unseen.
  void chartsOfTwoSymbolsFollowTheirOwnTicks() {
    const auto profiles = core::ProfilesFolder() / "charts";
    std::filesystem::create_directories(profiles / "bases");
    market::SecuritiesDatabase db(profiles);
    std::vector<core::SymbolRecord> symbols;
    symbols.reserve(24);
    // Symbol i gets the number i + 1. tick() below addresses it by the same number, so the two
    // must change together.
    for (int i = 0; i < 24; ++i) symbols.push_back(test::MakeSymbol(SymbolName(i), i + 1, 4));
    db.ReplaceSymbols(symbols);
    db.ShowAll();
    history::HistoryCenter center(db, profiles / "bases");
    history::ConnectTicks(db, center);
    trading::TradeTable trades(db);
    // The factory is one instance for the whole process, so it is filled only while it is still
    // empty.
    if (inds::IndicatorFactory::Instance().Count() == 0) inds::IndicatorFactory::Instance().Fill();
    state_ = 1;
    ui::CMainFrame frame(test::ContextOf(db, trades, &center));
    const core::NotificationBox& notices = *frame.Context().notices;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    ui::MarketWatchList* list = frame.MarketWatch()->List();
    // The rows must be there before chartOf() asks for their rectangles.
    QTRY_COMPARE(list->RowCount(), 24);
    QWidget* chartButton = frame.CommandBar()->widgetForAction(frame.CommandBar()->ChartAction());
    QVERIFY(chartButton);
    // Charts a row as a user does: a click selects it, then the command bar's button acts on the
    // selection. Scrolling comes first because the rectangle of a row out of view lies outside the
    // viewport, and the click would miss.
    auto chartOf = [&](int row) {
      const QModelIndex index = list->Model().index(row, 0);
      list->scrollTo(index);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
      QTest::mouseClick(chartButton, Qt::LeftButton);
    };
    const int rowA = 3, rowB = 17;
    const std::string a = SymbolName(rowA), b = SymbolName(rowB);
    chartOf(rowA);
    chartOf(rowB);
    QTRY_COMPARE(frame.Charts()->Count(), 2);
    // Guarded pointers, as a chart window can be deleted while the test still holds it; they then
    // read as null instead of dangling.
    QPointer<ui::ChartWindow> chartA = frame.Charts()->Find(a);
    QPointer<ui::ChartWindow> chartB = frame.Charts()->Find(b);
    QVERIFY(chartA && chartB);
    QVERIFY(chartA->isVisible() && chartB->isVisible());
    chartOf(rowA);
    QCOMPARE(frame.Charts()->Count(), 2);
    QCOMPARE(frame.Charts()->Find(a), chartA.data());

    // Attached after both charts are open, so notifications from opening them are not counted.
    test::QuoteSpy spyA(chartA), spyB(chartB);
    // A fixed seed repeats the same choice of symbols and price steps on each run.
    std::mt19937 random(7);
    std::vector<double> bid(24, 1.2);
    int32_t time = 1700000000;
    auto tick = [&](int symbol) {
      // The bid walks by -3 to +3 steps of 0.0001. A step of 0 is possible, so a tick need not
      // change the price.
      bid[size_t(symbol)] += std::uniform_int_distribution<int>(-3, 3)(random) * 0.0001;
      const core::TickRecord record{int16_t(symbol + 1), ++time, float(bid[size_t(symbol)]),
                                    float(bid[size_t(symbol)] + 0.0002)};
      // The tick is stored before the notification goes out; the other way round the frame could
      // look for a change that is not there yet.
      db.ApplyTicks(&record, 1);
      notices.Post(core::NotifyQuotes);
      // Time grows by one per tick from a multiple of 50, so events run after each 50th tick. In
      // between the quote notifications pile up and merge, as in a real burst.
      if (time % 50 == 0) QCoreApplication::processEvents();
    };
    // Lets queued events run, then waits three screen refresh periods for work put off until the
    // next refresh. The counts are compared after this, otherwise a late notification could slip
    // past a check for none.
    auto settle = [&] {
      for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QTest::qWait(3 * ui::ScreenRefreshMs());
      QCoreApplication::processEvents();
    };

    // Other symbols only: neither chart hears of them.
    std::uniform_int_distribution<int> any(0, 23);
    for (int i = 0; i < 2000; ++i) {
      int s = any(random);
      // Moves 3 to 4 and 17 to 18. Neither result is the other charted row, so one shift is
      // enough.
      if (s == rowA || s == rowB) s = (s + 1) % 24;
      tick(s);
    }
    settle();
    QCOMPARE(spyA.quotes, 0);
    QCOMPARE(spyB.quotes, 0);

    // The burst over all 24: each chart hears of its symbol and keeps up with its series.
    for (int i = 0; i < 10000; ++i) tick(any(random));
    settle();
    // Each symbol gets about 10,000 / 24, or 417 ticks, but merging makes the number of
    // notifications depend on timing, so just their presence is checked.
    QVERIFY(spyA.quotes > 0);
    QVERIFY(spyB.quotes > 0);
    QVERIFY2(!chartA->Model().PollSeries(), "the first chart missed its last ticks");
    QVERIFY2(!chartB->Model().PollSeries(), "the second chart missed its last ticks");
    // PollSeries() would also report no change for a series that stayed empty; the bar count rules
    // that out.
    QVERIFY(chartA->Model().Record().barCount > 0);

    // One symbol alone: only its chart hears.
    const int heardB = spyB.quotes;
    for (int i = 0; i < 100; ++i) tick(rowA);
    settle();
    QCOMPARE(spyB.quotes, heardB);
    QVERIFY(!chartA->Model().PollSeries());

    chartA->close();
    // The container may learn of the closing through the event loop, hence the wait. The other
    // chart must still be found under its symbol.
    QTRY_COMPARE(frame.Charts()->Count(), 1);
    QCOMPARE(frame.Charts()->Find(b), chartB.data());
  }

  // The test holds the notification box itself, so the box outlives the first frame and can be
  // handed to a second one.
  void noNotificationAfterStopFlagOrWithoutFrame() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "stop");
    auto box = std::make_shared<core::NotificationBox>();
    const core::NotificationBox& notices = *box;
    {
      trading::TradeTable trades(*db);
      ui::TerminalContext context = test::ContextOf(*db, trades);
      context.notices = box;
      // The frame is built and destroyed at once, before the trade table it uses, which leaves the
      // box without a receiver.
      ui::CMainFrame frame(context);
    }
    notices.Post(core::NotifyQuotes);  // no frame: dropped, nothing crashes
    trading::TradeTable trades(*db);
    ui::TerminalContext context = test::ContextOf(*db, trades);
    context.notices = box;
    ui::CMainFrame frame(context);
    PaneSpy spy;
    frame.MarketWatch()->installEventFilter(&spy);
    core::SetStopFlag();
    notices.Post(core::NotifyQuotes);
    // That nothing arrives cannot be waited for as a condition, so the events run for a fixed time
    // before the check.
    QTest::qWait(50);
    QVERIFY(spy.seen.empty());
    core::ClearStopFlagForTests();
  }

  void titleFollowsConnectionState() {
    auto& shared = core::SharedServerSettings::Instance();
    auto s = shared.Get();
    // Get() gives a copy, which takes effect when Set() puts it back. The account is set before
    // the frame is built because the first title is compared without any notification.
    s.SetAccount(777);
    shared.Set(s);
    auto db = test::MakeDatabase(core::ProfilesFolder() / "title");
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    const core::NotificationBox& notices = *frame.Context().notices;
    QCOMPARE(frame.windowTitle(), QStringLiteral("777: Fernwright"));
    state_ = 1;
    notices.Post(core::NotifyConnection);
    QTRY_COMPARE(frame.windowTitle(), QStringLiteral("777: Fernwright"));
    // Disconnected, the title still names the account.
    state_ = 2;
    notices.Post(core::NotifyConnection);
    // The title should stay as it is, so a retrying comparison would pass before the notification
    // was handled. The fixed wait lets it be handled first.
    QTest::qWait(20);
    QCOMPARE(frame.windowTitle(), QStringLiteral("777: Fernwright"));
    s.SetAccount(0);
    shared.Set(s);
    notices.Post(core::NotifyConnection);
    QTRY_COMPARE(frame.windowTitle(), QStringLiteral("Fernwright"));
  }

  void refusedLoginShowsItsReasonAndOffersLogin() {
    struct Case {
      session::ConnectionState state;
      int code;
      bool connectFailed;
      QString expected;  // empty: no strip
    };
    using S = session::ConnectionState;
    // The rows run on one frame, each starting from what the row before left. The two rows with
    // Waiting show that the code decides and not the state alone: 6 shows the strip, -1 does not.
    // Failed with code 6 is hidden once connectFailed is set.
    const Case cases[] = {
        {S::InvalidLogin, 6, false, QStringLiteral("Login failed: invalid account (code 6)")},
        {S::Disabled, 5, false, QStringLiteral("Login failed: account disabled (code 5)")},
        {S::ServerBusy, 4, false, QStringLiteral("Login failed: server is busy (code 4)")},
        {S::OldVersion, 15, false, QStringLiteral("Login failed: old version (code 15)")},
        {S::Failed, 3, false, QStringLiteral("Login failed: invalid parameters (code 3)")},
        {S::Waiting, 6, false, QStringLiteral("Login failed: invalid account (code 6)")},
        {S::Failed, 6, true, QString()},  // the server was not reached this time
        {S::Connected, 0, false, QString()},
        {S::Waiting, -1, false, QString()},
    };
    auto db = test::MakeDatabase(core::ProfilesFolder() / "refused");
    trading::TradeTable trades(*db);
    std::mutex mutex;
    session::SessionStatus status;
    test::TestLink().status = [&] {
      std::lock_guard lock(mutex);
      return status;
    };
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    const core::NotificationBox& notices = *frame.Context().notices;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    std::vector<int> commands;
    connect(&frame, &ui::CMainFrame::command, this, [&commands](int id) { commands.push_back(id); });
    ui::MessageStrip* strip = frame.LoginStrip();
    for (const Case& c : cases) {
      {
        // The fields are replaced together under the lock, so the callback cannot return a new
        // state with an old code. The lock is released before the notification is posted.
        std::lock_guard lock(mutex);
        status = session::SessionStatus{c.state, c.code, c.connectFailed, 1000};
      }
      state_ = int(c.state);
      notices.Post(core::NotifyConnection);
      if (c.expected.isEmpty()) {
        QTRY_VERIFY(!strip->isVisible());
        continue;
      }
      // The text is waited for first, because the strip may still be visible with the previous
      // row's reason.
      QTRY_COMPARE(strip->findChild<QLabel*>(QStringLiteral("text"))->text(), c.expected);
      QVERIFY(strip->isVisible());
      commands.clear();
      QTest::mouseClick(strip->findChild<QPushButton*>(QStringLiteral("action")), Qt::LeftButton);
      QCOMPARE(commands, std::vector<int>{ui::kCmdOptions});
    }
    // The callback refers to locals of this function and must be gone before they are. If a check
    // fails earlier, init() of the next test removes it.
    test::TestLink().status = nullptr;
  }

  // A fired alert shows in a banner above the panes until closed.
  void firedAlertShowsABanner() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "alertbanner");
    db->ShowSymbol("EURUSD");
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    state_ = 1;
    ui::AlertsList* alerts = frame.Terminal()->Alerts();
    std::time_t now = 1'800'000'000;
    alerts->SetClock([&now] { return now; });
    auto add = [alerts](double value) {
      alerts::Alert a;
      a.symbol = "EURUSD";
      a.condition = alerts::BidBelow;
      a.value = value;
      // With a limit of 1 the alert fires once, which the banner shows as (1/1).
      a.limit = 1;
      a.event = "alert";
      alerts->Table().Add(a);
    };
    add(1.2345);
    // The alert went straight into the table, so the list is told to build its rows from it.
    alerts->RebuildRows();
    // The bid of 1.2 is below 1.2345, so the condition Bid<1.2345 holds.
    const core::TickRecord tick{1, int32_t(now), 1.2f, 1.2002f};
    db->ApplyTicks(&tick, 1);
    ui::MessageStrip* banner = frame.AlertBanner();
    QVERIFY(!banner->isVisible());
    QTRY_VERIFY(banner->isVisible());  // the Terminal view's once-a-second check
    QCOMPARE(banner->findChild<QLabel*>(QStringLiteral("text"))->text(),
             QStringLiteral("Alert EURUSD: Bid<1.2345 (1/1)"));
    QTest::mouseClick(banner->findChild<QToolButton*>(QStringLiteral("close")), Qt::LeftButton);
    QVERIFY(!banner->isVisible());

    // Five at once fold into one line.
    for (double value : {1.25, 1.3, 1.35, 1.4, 1.45}) add(value);
    // All five values lie above the last bid of 1.2, so they fire without a new tick. The first
    // alert has used up its limit and does not come back.
    alerts->RebuildRows();
    QTRY_VERIFY(banner->isVisible());
    // The first three are named and the remaining 5 - 3 = 2 are counted. Values are written with
    // four decimals, so 1.25 reads 1.2500.
    QCOMPARE(banner->findChild<QLabel*>(QStringLiteral("text"))->text(),
             QStringLiteral("Alert EURUSD: Bid<1.2500 (1/1); Alert EURUSD: Bid<1.3000 (1/1); "
                            "Alert EURUSD: Bid<1.3500 (1/1) and 2 more"));
    state_ = 0;
    // The frame writes its table back: leave none for the next test.
    while (alerts->Table().Count() > 0) alerts->Table().Remove(0);
  }

  // The session sets a refusal after the login's notification: the strip still follows.
  void refusalWithoutNotificationStillShows() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "refusedlate");
    trading::TradeTable trades(*db);
    std::atomic<int> code{-1};
    // The state is a refused login from the start, but code -1 means no reason is known yet, and
    // the strip stays hidden.
    test::TestLink().status = [&] {
      return session::SessionStatus{session::ConnectionState::InvalidLogin, code.load(), false, 1000};
    };
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(!frame.LoginStrip()->isVisible());
    code = 6;
    // Nothing is posted in this test, so the strip can appear only if the frame asks for the
    // status again by itself.
    QTRY_VERIFY(frame.LoginStrip()->isVisible());
    test::TestLink().status = nullptr;
  }

  void indicatorStepsWithSilenceAndTurnsRed() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "indicator");
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    PaneSpy spy;
    frame.MarketWatch()->installEventFilter(&spy);
    auto* bar = frame.CommandBar();
    QCOMPARE(bar->CurrentImage(), 7);
    state_ = 1;
    bytes_ = 100;
    // The timer handler is called directly. This call sees 100 bytes for the first time at the
    // current clock value, and the silence in the steps below is measured from here.
    frame.OnIndicatorTimer();
    QCOMPARE(bar->CurrentImage(), 2);
    QCOMPARE(bar->IndicatorAction()->toolTip(), QStringLiteral("Network Status"));
    QTRY_VERIFY(!spy.seen.empty() && spy.seen.back().first == core::NotifyIndicator);
    struct Step {
      int64_t elapsed;
      int image;
    };
    // Pairs around the limits: 5000 ms still gives image 2 and 5001 gives 3, and the same holds at
    // 20,000 and 120,000. A limit itself belongs to the shorter silence.
    const Step steps[] = {{5000, 2}, {5001, 3}, {20000, 3}, {20001, 4}, {60001, 5}, {120000, 5}, {120001, 6}};
    const int64_t start = now_;
    for (const Step& step : steps) {
      // Counted from the fixed start, not from the previous step, because the byte count does not
      // change during the loop.
      now_ = start + step.elapsed;
      frame.OnIndicatorTimer();
      QCOMPARE(bar->CurrentImage(), step.image);
    }
    bytes_ = 101;  // the first new byte brings the largest dot back
    frame.OnIndicatorTimer();
    QCOMPARE(bar->CurrentImage(), 2);
    QVERIFY(!bar->UpdateIndicator());  // nothing changed
    // Bytes have just arrived, yet the lost connection wins and image 7 returns.
    state_ = 2;
    frame.OnIndicatorTimer();
    QCOMPARE(bar->CurrentImage(), 7);
    QCOMPARE(bar->IndicatorAction()->toolTip(), QStringLiteral("Failed"));
  }

  void commandBarAndToolsMenu() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "menu");
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    auto* bar = frame.findChild<ui::StatusCommandBar*>(QStringLiteral("commandBar"));
    QVERIFY(bar);
    QCOMPARE(frame.toolBarArea(bar), Qt::BottomToolBarArea);
    QCOMPARE(bar->ToolsButton()->text(), QStringLiteral("Tools"));
    QCOMPARE(bar->ToolsButton()->toolTip(), QStringLiteral("File"));
    QCOMPARE(bar->NewOrderAction()->toolTip(), QStringLiteral("New Order"));
    QCOMPARE(bar->ChartAction()->toolTip(), QStringLiteral("Chart"));
    QStringList texts;
    for (QAction* a : frame.ToolsMenu()->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, QStringList({"About...", "-", "Options...", "Notifications...", "Change Password...",
                                 "Open Demo Account...", "-", "&Exit"}));
    // Index 4 counts the separator: About 0, separator 1, Options 2, Notifications 3, Change
    // Password 4. The comparison above has already ended the test if the order differs.
    QAction* change = frame.ToolsMenu()->actions()[4];
    auto& shared = core::SharedServerSettings::Instance();
    // Zero and negative numbers count as no account; a positive one enables the command.
    for (int32_t account : {0, -1, 5}) {
      auto s = shared.Get();
      s.SetAccount(account);
      shared.Set(s);
      frame.UpdateMenuStates();
      QCOMPARE(change->isEnabled(), account > 0);
    }
    // New Order follows the connection.
    frame.OnIndicatorTimer();
    // The state is still the 0 set by init(), so the command must be off before the connection
    // comes up.
    QVERIFY(!bar->NewOrderAction()->isEnabled());
    state_ = 1;
    frame.OnIndicatorTimer();
    QVERIFY(bar->NewOrderAction()->isEnabled());
  }

  void toolsCommandsAreEmitted() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "commands");
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    std::vector<int> ids;
    connect(&frame, &ui::CMainFrame::command, this, [&ids](int id) { ids.push_back(id); });
    for (QAction* a : frame.ToolsMenu()->actions())
      if (!a->isSeparator() && a->data().toInt() != ui::kCmdExit) a->trigger();
    // Posted rather than triggered, so it may arrive later than the menu commands and is expected
    // last.
    frame.PostCommand(ui::kCmdFirstRunCheck);
    // Eight menu entries less two separators and Exit leave five, and the posted command makes
    // six.
    QTRY_COMPARE(ids.size(), size_t(6));
    QCOMPARE(ids, (std::vector<int>{ui::kCmdAbout, ui::kCmdOptions, ui::kCmdNotifications, ui::kCmdChangePassword,
                                    ui::kCmdOpenDemo, ui::kCmdFirstRunCheck}));
  }
};

FW_UI_TEST_MAIN(MainFrameTest)
#include "tst_MainFrame.moc"
