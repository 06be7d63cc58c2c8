// The Alerts, Mailbox and News tabs against the demo server: mail and news sent with the server's
// own commands reach the running terminal, the news text is fetched, and an alert fires on ticks.
#include <QPlainTextEdit>

#include "LiveTerminal.h"
#include "UiTestSupport.h"
#include "core/Journal.h"
#include "core/SoundTable.h"
#include "ui/widgets/FullScreenDialog.h"

using namespace fw;

namespace {

// Takes the place of the real player and keeps the paths it was asked to play. Play and the test
// both take the mutex, so the list can be filled from one thread while another searches it.
class SoundRecorder : public core::SoundPlayer {
 public:
  void Play(const std::string& path) override {
    std::lock_guard<std::mutex> hold(mutex);
    played.push_back(path);
  }
  std::mutex mutex;
  std::vector<std::string> played;
};

// Runs the server program as a separate short-lived process on the data folder of the server
// already running, which is how its commands reach that server. False covers a failed start, a run
// of over 20 seconds, a crash and a non-zero exit code.
bool RunServerCommand(const test::ServerProcess& server, QStringList args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral(FW_SERVER_PATH),
          args << QStringLiteral("--data") << QString::fromStdString(server.DataFolder()));
  return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

class TabsLiveTest : public QObject {
  Q_OBJECT

 private slots:
  void mailNewsAndAlertsFromADemoServer() {
#ifndef FW_SERVER_PATH
    QSKIP("the demo server is not part of this build");
#else
    std::mutex journalMutex;
    std::vector<std::string> journal;
    core::Journal::Instance().SetTap([&](int, const std::string& text) {
      std::lock_guard<std::mutex> hold(journalMutex);
      journal.push_back(text);
    });
    auto sounds = std::make_shared<SoundRecorder>();
    core::SoundTable::Instance().Build();
    core::SoundTable::Instance().SetPlayer(sounds);
    // Compares whole lines, so a journal line that only contains the text does not count.
    auto logged = [&](const std::string& line) {
      std::lock_guard<std::mutex> hold(journalMutex);
      return std::find(journal.begin(), journal.end(), line) != journal.end();
    };

    test::ServerProcess server(test::ServerProcess::Serving{{{"810500", "tabs12"}}, {"--always-open"}, FW_SERVER_PATH});
    QVERIFY(server.Started());
    test::LiveTerminal terminal(server.Port(), 810500, "tabs12");
    QVERIFY(terminal.WaitConnected());
    ui::CTerminalView* view = terminal.Frame().Terminal();

    // Mail: listed by the time its tab comes forward, with the mail sound.
    view->SelectTab(ui::kTabTrade);
    QTRY_VERIFY_WITH_TIMEOUT(view->Mailbox()->RowCount() >= 1, 30000);  // the welcome mail
    // An arriving mail brings the Mailbox tab forward, so the test goes back to Trade; without a
    // change of tab the signal below would not fire.
    view->SelectTab(ui::kTabTrade);
    int rowsWhenForward = -1;
    QObject context;
    // Takes the row count at the moment the tab changes. The value stays -1 if it never does, and
    // a list filled only after the change would give the old count.
    connect(view->Tabs(), &QTabBar::currentChanged, &context, [&] { rowsWhenForward = view->Mailbox()->RowCount(); });
    const int before = view->Mailbox()->RowCount();
    {
      // Drops the sounds heard so far, so that a match further down can only come from the mail
      // sent next.
      std::lock_guard<std::mutex> hold(sounds->mutex);
      sounds->played.clear();
    }
    QVERIFY(RunServerCommand(server, {"send-mail", "--to", "810500", "--subject", "Margin notice", "--body",
                                      "First line\nSecond line", "--from", "Dealing desk"}));
    QTRY_COMPARE_WITH_TIMEOUT(view->CurrentTab(), ui::kTabMailbox, 30000);
    QCOMPARE(rowsWhenForward, before + 1);
    QVERIFY(logged("Mail from 'Dealing desk'-Margin notice"));
    QStringList subjects;
    for (int r = 0; r < view->Mailbox()->RowCount(); ++r) subjects << view->Mailbox()->Model().Text(r, 1);
    QVERIFY(subjects.contains(QStringLiteral("Margin notice")));
    QCOMPARE(core::SoundTable::Instance().Slot(core::SoundEmailNotify).enabled, 1);
    {
      std::lock_guard<std::mutex> hold(sounds->mutex);
      QVERIFY(std::find(sounds->played.begin(), sounds->played.end(),
                        core::SoundTable::Instance().Slot(core::SoundEmailNotify).path) != sounds->played.end());
    }

    // News: the headline is listed; opening it fetches its text over the dialog's connection.
    QVERIFY(RunServerCommand(server, {"send-news", "--subject", "Rates unchanged", "--body", "One\nTwo\nThree"}));
    ui::NewsList* news = view->News();
    // The row count is tested first so that row 0 is read only once it exists.
    QTRY_VERIFY_WITH_TIMEOUT(news->RowCount() >= 1 && news->Model().Text(0, 1) == QStringLiteral("Rates unchanged"),
                             30000);
    view->SelectTab(ui::kTabNews);
    QTRY_VERIFY(news->isVisible());
    // The click position comes from the list's layout, which is why the list has to be visible by
    // now.
    QTest::mouseDClick(news->viewport(), Qt::LeftButton, {}, news->visualRect(news->Model().index(0, 0)).center());
    QTRY_VERIFY(news->ViewDialog());
    auto* body = news->ViewDialog()->findChild<QPlainTextEdit*>(QStringLiteral("body"));
    QTRY_COMPARE_WITH_TIMEOUT(body->toPlainText(), QStringLiteral("One\nTwo\nThree"), 30000);
    news->ViewDialog()->close();

    // An alert on the EURUSD bid fires from the live ticks through the once-a-second check.
    ui::AlertsList* alertsList = view->Alerts();
    alerts::Alert a;
    a.symbol = "EURUSD";
    a.condition = alerts::BidAbove;
    // So low a threshold that an ordinary EURUSD quote is above it, and with a limit of 1 the
    // counter then ends at 1/1.
    a.value = 0.0001;
    a.limit = 1;
    QVERIFY(alertsList->Table().Add(a));
    alertsList->RebuildRows();
    QTRY_VERIFY_WITH_TIMEOUT(logged("Alert: bid > 0.0001"), 30000);
    // The new alert is looked for in the last row, so alerts listed ahead of it do not disturb the
    // check.
    QTRY_COMPARE(alertsList->Model().Text(alertsList->RowCount() - 1, 2), QStringLiteral("1/1"));
    QVERIFY(server.Stop());
    core::Journal::Instance().SetTap(nullptr);
    core::SoundTable::Instance().SetPlayer(nullptr);
#endif
  }
};

FW_UI_TEST_MAIN(TabsLiveTest)
#include "tst_TabsLive.moc"
