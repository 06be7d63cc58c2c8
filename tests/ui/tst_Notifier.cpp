// The desktop notifications: a burst of one kind folded into one notification, kinds apart,
// switched-off kinds kept in their file, the fallback when no service takes one; and the main
// window's events reaching the notifier (a fired alert, a refused login, a long disconnection,
// new mail), with the banner standing in for a missing service.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <mutex>
#include <thread>

#include "UiTestSupport.h"
#include "alerts/AlertTable.h"
#include "core/AccountsList.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "support/TempDir.h"
#include "trading/TradeTable.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/Notifier.h"
#include "ui/base/TradeEventNotices.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/ToolsCommands.h"
#include "ui/terminal/TerminalLists.h"

using namespace fw;

namespace {

// Records what would have gone to the desktop; `shown` is what the service answers.
struct FakeSink : ui::NotificationSink {
  struct Sent {
    QString summary;
    QString body;
  };
  std::shared_ptr<std::vector<Sent>> sent = std::make_shared<std::vector<Sent>>();
  std::shared_ptr<bool> shown = std::make_shared<bool>(true);
  void Send(const QString& summary, const QString& body, std::function<void(bool)> done) override {
    sent->push_back({summary, body});
    done(*shown);
  }
};

struct Made {
  std::shared_ptr<ui::Notifier> notifier;
  std::shared_ptr<std::vector<FakeSink::Sent>> sent;
  std::shared_ptr<bool> shown;
};

Made MakeNotifier(const std::filesystem::path& file, int foldMs, int gatherMs = 100) {
  auto sink = std::make_unique<FakeSink>();
  Made m{nullptr, sink->sent, sink->shown};
  m.notifier = std::make_shared<ui::Notifier>(std::move(sink), file, foldMs, gatherMs);
  return m;
}

// Counts the mail notifications the main window passes on to a pane.
struct CodeSpy : QObject {
  int mails = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == ui::InternalEvent::Type() && static_cast<ui::InternalEvent*>(e)->code() == core::NotifyMail)
      ++mails;
    return false;
  }
};

}  // namespace

class NotifierTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempDir> dir_;
  std::atomic<int> state_{0};
  int64_t now_ = 0;

 private slots:
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    state_ = 0;
    now_ = 1000000;
    test::TestLink().connectionState = [this] { return session::ConnectionState(state_.load()); };
    test::TestLink().tickMs = [this] { return now_; };
    test::TestLink().status = nullptr;
    test::TestLink().indicator = std::make_shared<ui::UiLink::IndicatorMemory>();
  }
  void cleanup() {
    test::TestLink().connectionState = nullptr;
    test::TestLink().tickMs = nullptr;
  }

  void aBurstIsFoldedIntoOne() {
    Made m = MakeNotifier(dir_->path() / "notifications.dat", 300);
    m.notifier->Notify(core::NoticeAlert, QStringLiteral("a1"));
    QCOMPARE(m.sent->size(), size_t(1));
    QCOMPARE(m.sent->at(0).summary, QStringLiteral("Alert"));
    QCOMPARE(m.sent->at(0).body, QStringLiteral("a1"));
    for (int i = 2; i <= 8; ++i) m.notifier->Notify(core::NoticeAlert, QStringLiteral("a%1").arg(i));
    // Another kind is not held back by the alerts' burst.
    m.notifier->Notify(core::NoticeDisconnect, QStringLiteral("d1"));
    QCOMPARE(m.sent->size(), size_t(2));
    QCOMPARE(m.sent->at(1).summary, QStringLiteral("Disconnected"));
    QTRY_COMPARE(m.sent->size(), size_t(3));
    QCOMPARE(m.sent->at(2).summary, QStringLiteral("Alert (7)"));
    QCOMPARE(m.sent->at(2).body, QStringLiteral("a2\na3\na4\na5\na6\nand 2 more"));
    // One event inside the next window waits for it, and goes alone.
    m.notifier->Notify(core::NoticeAlert, QStringLiteral("a9"));
    QCOMPARE(m.sent->size(), size_t(3));
    QTRY_COMPARE(m.sent->size(), size_t(4));
    QCOMPARE(m.sent->at(3).summary, QStringLiteral("Alert"));
    QCOMPARE(m.sent->at(3).body, QStringLiteral("a9"));
    // Nothing more comes of the burst.
    QTest::qWait(400);
    QCOMPARE(m.sent->size(), size_t(4));
  }

  // Mail and executed orders come in groups: the first waits the gather time for the rest, and
  // the group is one notification; the same text many times is said once.
  void gatheredKindsWaitForTheirGroup() {
    struct Case {
      core::NoticeKind kind;
      QStringList texts;
      QString summary;
      QString body;
    };
    const Case cases[] = {
        {core::NoticeNewMail, {"A message arrived.", "A message arrived."}, "New mail (2)", "A message arrived."},
        {core::NoticeTradeEvent,
         {"#1 stop loss", "#2 take profit", "#3 filled"},
         "Order executed (3)",
         "#1 stop loss\n#2 take profit\n#3 filled"},
        {core::NoticeNewMail, {"A message arrived."}, "New mail", "A message arrived."},
    };
    for (const Case& c : cases) {
      Made m = MakeNotifier(dir_->path() / "notifications.dat", 300, 200);
      for (const QString& t : c.texts) m.notifier->Notify(c.kind, t);
      QVERIFY(m.sent->empty());
      QTRY_COMPARE(m.sent->size(), size_t(1));
      QCOMPARE(m.sent->at(0).summary, c.summary);
      QCOMPARE(m.sent->at(0).body, c.body);
      QTest::qWait(600);  // past the gather and the fold window: nothing more comes of the group
      QCOMPARE(m.sent->size(), size_t(1));
    }
  }

  void withoutAServiceTheFallbackSaysIt() {
    Made m = MakeNotifier(dir_->path() / "notifications.dat", 300);
    std::vector<std::pair<int, QString>> fallen;
    m.notifier->SetFallback([&](core::NoticeKind kind, const QString& text) { fallen.emplace_back(kind, text); });
    m.notifier->Notify(core::NoticeDisconnect, QStringLiteral("d1"));
    QVERIFY(fallen.empty());
    *m.shown = false;
    m.notifier->Notify(core::NoticeNewMail, QStringLiteral("m1"));
    QTRY_COMPARE(fallen.size(), size_t(1));  // mail is gathered a moment first
    QCOMPARE(fallen[0], (std::pair<int, QString>{core::NoticeNewMail, QStringLiteral("New mail: m1")}));
    // A body that starts with the title is not prefixed twice; lines become one.
    m.notifier->Notify(core::NoticeDisconnect, QStringLiteral("Disconnected \u2014 server not reached\nline 2"));
    QCOMPARE(fallen.size(), size_t(1));  // folded: the first disconnection went out a moment ago
    QTRY_COMPARE(fallen.size(), size_t(2));
    QCOMPARE(fallen[1].second, QStringLiteral("Disconnected \u2014 server not reached; line 2"));
  }

  void switchedOffKindsStayOffInTheirFile() {
    const auto file = dir_->path() / "notifications.dat";
    {
      Made m = MakeNotifier(file, 300);
      core::NoticeChoices c = m.notifier->Choices();
      QCOMPARE(c.kinds, core::kAllNoticeKinds);
      c.Set(core::NoticeNewMail, false);
      QVERIFY(m.notifier->SetChoices(c));
      m.notifier->Notify(core::NoticeNewMail, QStringLiteral("m1"));
      QVERIFY(m.sent->empty());
    }
    Made again = MakeNotifier(file, 300);
    QVERIFY(!again.notifier->Choices().On(core::NoticeNewMail));
    again.notifier->Notify(core::NoticeNewMail, QStringLiteral("m1"));
    again.notifier->Notify(core::NoticeAlert, QStringLiteral("a1"));
    QCOMPARE(again.sent->size(), size_t(1));
    QCOMPARE(again.sent->at(0).summary, QStringLiteral("Alert"));
  }

  // Tools > Notifications...: a kind unticked there stays off, in the file too.
  void kindsAreSwitchedFromTheToolsMenu() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "noticechoices");
    trading::TradeTable trades(*db);
    ui::TerminalContext context = test::ContextOf(*db, trades);
    const auto file = dir_->path() / "notifications.dat";
    Made m = MakeNotifier(file, 200);
    context.notifier = m.notifier;
    ui::CMainFrame frame(context);
    const core::NotificationBox& notices = *frame.Context().notices;
    ui::ToolsCommands tools(frame, core::AccountsList::Instance());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto done = test::WhenModal([](QWidget* d) {
      auto* mail = d->findChild<QCheckBox*>(QStringLiteral("mail"));
      auto* disconnect = d->findChild<QCheckBox*>(QStringLiteral("disconnect"));
      QVERIFY(mail && mail->isChecked() && disconnect && disconnect->isChecked());
      QTest::mouseClick(mail, Qt::LeftButton, {}, QPoint(4, mail->height() / 2));
      QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    });
    QVERIFY(test::ChooseFromPopup(frame.CommandBar()->ToolsButton(), QStringLiteral("Notifications...")));
    QTRY_VERIFY(*done);
    QVERIFY(!m.notifier->Choices().On(core::NoticeNewMail));
    QVERIFY(m.notifier->Choices().On(core::NoticeDisconnect));
    QCOMPARE(core::LoadNoticeChoices(file).kinds, core::kAllNoticeKinds & ~uint32_t(core::NoticeNewMail));
    notices.Post(core::NotifyMail);
    QTest::qWait(100);
    QVERIFY(m.sent->empty());
  }

  // The session thread's executed orders: handed over from another thread, a burst of pushes is
  // one notification; once the notifier is gone they go nowhere.
  void executedOrdersFromTheSessionThread() {
    Made m = MakeNotifier(dir_->path() / "notifications.dat", 300, 200);
    session::TradeEventHook hook = ui::TradeEventNotices(*m.notifier);
    using trading::TradeEvent;
    using trading::TradeEventKind;
    const TradeEvent sl{TradeEventKind::StopLoss, 900, 0, "EURUSD", 100, 4, 1.1};
    const TradeEvent tp{TradeEventKind::TakeProfit, 902, 1, "EURUSD", 10, 4, 1.09};
    const TradeEvent filled{TradeEventKind::PendingFilled, 901, 2, "EURUSD", 50, 4, 1.102};
    std::thread([&] {
      hook({filled, sl});
      hook({tp});
    }).join();
    QTRY_COMPARE(m.sent->size(), size_t(1));
    QCOMPARE(m.sent->at(0).summary, QStringLiteral("Order executed (3)"));
    QCOMPARE(m.sent->at(0).body, QStringLiteral("Order filled: #901 buy limit 0.50 EURUSD at 1.1020\n"
                                                "Stop loss: #900 buy 1.00 EURUSD at 1.1000\n"
                                                "Take profit: #902 sell 0.10 EURUSD at 1.0900"));
    QTest::qWait(600);
    QCOMPARE(m.sent->size(), size_t(1));
    auto sent = m.sent;
    m.notifier.reset();
    std::thread([&] { hook({sl}); }).join();
    QTest::qWait(50);
    QCOMPARE(sent->size(), size_t(1));
  }

  // A login brings its waiting mail as one push per message, each posted to the main window.
  void twoMailsAtALoginGiveOneNotification() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "loginmail");
    trading::TradeTable trades(*db);
    ui::TerminalContext context = test::ContextOf(*db, trades);
    Made m = MakeNotifier(dir_->path() / "notifications.dat", 300, 200);
    context.notifier = m.notifier;
    ui::CMainFrame frame(context);
    const core::NotificationBox& notices = *frame.Context().notices;
    CodeSpy spy;
    frame.MarketWatch()->installEventFilter(&spy);
    notices.Post(core::NotifyMail);
    QTRY_COMPARE(spy.mails, 1);  // the window has taken the first before the second arrives
    notices.Post(core::NotifyMail);
    QTRY_COMPARE(spy.mails, 2);
    QTRY_COMPARE(m.sent->size(), size_t(1));
    QCOMPARE(m.sent->at(0).summary, QStringLiteral("New mail (2)"));
    QCOMPARE(m.sent->at(0).body, QStringLiteral("A message arrived in the Mailbox."));
    QTest::qWait(600);
    QCOMPARE(m.sent->size(), size_t(1));
  }

  // The main window's events: each one notification; the banner stands in without a service.
  void mainWindowEventsReachTheNotifier() {
    auto& shared = core::SharedServerSettings::Instance();
    auto s = shared.Get();
    s.SetAccount(777);
    shared.Set(s);
    auto db = test::MakeDatabase(core::ProfilesFolder() / "notices");
    db->ShowSymbol("EURUSD");
    trading::TradeTable trades(*db);
    std::mutex mutex;
    session::SessionStatus status{session::ConnectionState::Connected, 0, false, 1700000000};
    test::TestLink().status = [&] {
      std::lock_guard lock(mutex);
      return status;
    };
    auto setStatus = [&](session::SessionStatus next) {
      std::lock_guard lock(mutex);
      status = next;
      state_ = int(next.state);
    };
    ui::TerminalContext context = test::ContextOf(*db, trades);
    Made m = MakeNotifier(dir_->path() / "notifications.dat", 200);
    context.notifier = m.notifier;
    ui::CMainFrame frame(context);
    const core::NotificationBox& notices = *frame.Context().notices;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    setStatus(status);

    // A fired alert.
    ui::AlertsList* alerts = frame.Terminal()->Alerts();
    alerts->SetClock([] { return std::time_t(1'800'000'000); });
    alerts::Alert a;
    a.symbol = "EURUSD";
    a.condition = alerts::BidBelow;
    a.value = 1.2345;
    a.limit = 1;
    a.event = "alert";
    alerts->Table().Add(a);
    alerts->RebuildRows();
    const core::TickRecord tick{1, 1'800'000'000, 1.2f, 1.2002f};
    db->ApplyTicks(&tick, 1);
    QTRY_COMPARE(m.sent->size(), size_t(1));
    QCOMPARE(m.sent->at(0).body, QStringLiteral("Alert EURUSD: Bid<1.2345 (1/1)"));
    while (alerts->Table().Count() > 0) alerts->Table().Remove(0);
    QTRY_VERIFY(frame.AlertBanner()->isVisible());
    QTest::mouseClick(frame.AlertBanner()->findChild<QToolButton*>(QStringLiteral("close")), Qt::LeftButton);

    // Down for 10 s after a connection: one notice, not one per timer tick.
    QTest::qWait(300);  // the indicator timer has seen the connection
    setStatus({session::ConnectionState::Failed, 0, true, 1700000100});
    QTest::qWait(300);  // the timer has seen it go down
    now_ += 9000;
    QTest::qWait(600);
    QCOMPARE(m.sent->size(), size_t(1));
    now_ += 1500;
    QTRY_COMPARE(m.sent->size(), size_t(2));
    QCOMPARE(m.sent->at(1).summary, QStringLiteral("Disconnected"));
    QVERIFY(m.sent->at(1).body.startsWith(QStringLiteral("Disconnected \u2014 server not reached, since ")));
    now_ += 60000;
    QTest::qWait(600);
    QCOMPARE(m.sent->size(), size_t(2));

    // A refused login: once for the change, not once per tick.
    setStatus({session::ConnectionState::InvalidLogin, 6, false, 1700000100});
    QTRY_COMPARE(m.sent->size(), size_t(3));
    QCOMPARE(m.sent->at(2).body, QStringLiteral("Login failed: invalid account (code 6)"));
    QTest::qWait(600);
    QCOMPARE(m.sent->size(), size_t(3));
    // Without a service a refusal stays in its own strip: the banner does not repeat it.
    *m.shown = false;
    setStatus({session::ConnectionState::InvalidLogin, 5, false, 1700000100});
    QTRY_COMPARE(m.sent->size(), size_t(4));
    QTest::qWait(100);
    QVERIFY(!frame.AlertBanner()->isVisible());

    // New mail, with no service: the banner says it.
    *m.shown = false;
    ui::MessageStrip* banner = frame.AlertBanner();
    QVERIFY(!banner->isVisible());
    notices.Post(core::NotifyMail);
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->findChild<QLabel*>(QStringLiteral("text"))->text(),
             QStringLiteral("New mail: A message arrived in the Mailbox."));
    QCOMPARE(m.sent->size(), size_t(5));
    QTest::mouseClick(banner->findChild<QToolButton*>(QStringLiteral("close")), Qt::LeftButton);
    QVERIFY(!banner->isVisible());
    test::TestLink().status = nullptr;
  }
};

FW_UI_TEST_MAIN(NotifierTest)
#include "tst_Notifier.moc"
