// The Trade tab against the demo server: the session thread logs in, a market buy is opened on a
// connection of its own as the trade dialogs do it, and the position shows in the Trade tab with
// its profit following the prices.
#include <QElapsedTimer>

#include "UiTestSupport.h"
#include "core/AccountsList.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "history/HistoryCenter.h"
#include "market/SecuritiesDatabase.h"
#include "session/SessionThread.h"
#include "link/MessageBytes.h"
#include "session/TradeWorker.h"
#include "trading/TradeTable.h"
#include "ui/CMainFrame.h"
#include "ui/InternalMessage.h"
#include "ui/UiLink.h"

using namespace fw;

namespace {

// One transaction of a trade worker, waited for; its exit code.
int RunTransaction(session::TradeWorker& worker, const session::TradeTransaction& t) {
  if (!worker.Begin(t)) return -1;
  worker.Join();
  return worker.ExitCode();
}

// Whether the server answers a price request (it is listening and knows the account).
bool ServerAnswers() {
  session::TradeWorker worker(core::SharedServerSettings::Instance(), [](int, int) {}, false);
  session::TradeTransaction t;
  t.kind = session::KindRequestPrices;
  t.symbol = "EURUSD";
  t.volume = 100;
  return RunTransaction(worker, t) == session::kResultPricesArrived;
}

// Opens a buy of `volume` at the current ask, asking again after a requote; the exit code.
int OpenBuy(const std::string& symbol, int32_t volume) {
  session::TradeWorker worker(core::SharedServerSettings::Instance(), [](int, int) {}, false);
  int result = -1;
  for (int attempt = 0; attempt < 10; ++attempt) {
    session::TradeTransaction prices;
    prices.kind = session::KindRequestPrices;
    prices.symbol = symbol;
    prices.volume = volume;
    result = RunTransaction(worker, prices);
    if (result != session::kResultPricesArrived) return result;
    session::TradeTransaction open;
    open.kind = session::KindOpenOrder;
    open.order.SetSymbol(symbol);
    open.order.SetVolume(volume);
    open.order.SetType(0);
    open.order.SetPrice(worker.RequestedPrices().ask);
    result = RunTransaction(worker, open);
    if (result != link::kResultRequote) return result;
  }
  return result;
}

}  // namespace

class TradeTabLiveTest : public QObject {
  Q_OBJECT

 private slots:
  void positionShowsWithMovingProfit() {
#ifndef FW_SERVER_PATH
    QSKIP("the demo server is not part of this build");
#else
    test::DemoServer server(QStringLiteral(FW_SERVER_PATH), {{"810400", "trade12"}}, {"--always-open"});
    QVERIFY(server.Started());
    const int port = server.Port();

    core::ServerSettings settings;
    settings.SetHost("127.0.0.1");
    settings.SetPort(port);
    settings.SetAccount(810400);
    settings.SetPassword("trade12");
    core::SharedServerSettings::Instance().Set(settings);
    // The account is known before the session's first login.
    QTRY_VERIFY_WITH_TIMEOUT(ServerAnswers(), 30000);

    ui::InstallNotificationSink();
    auto& securities = market::SecuritiesDatabase::Instance();
    auto& trades = trading::TradeTable::Instance();
    securities.SetTradeSymbolSource([&trades] { return trades.TradeSymbols(); });
    ui::CMainFrame frame(securities, trades);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    session::SessionThread sessionThread(session::SessionStores::Program());
    ui::Link().connectionState = [&sessionThread] { return int(sessionThread.State()); };
    sessionThread.Start();
    QTRY_COMPARE_WITH_TIMEOUT(ui::ConnectionState(), 1, 30000);

    ui::TradeList* list = frame.Terminal()->Trade();
    // Logged in: the summary rows are there before any trade.
    QTRY_COMPARE_WITH_TIMEOUT(list->Model().Text(1, 0), QStringLiteral("Balance:"), 30000);
    QCOMPARE(list->TradeRows(), 0);

    QCOMPARE(OpenBuy("EURUSD", 100), 0);
    QTRY_COMPARE_WITH_TIMEOUT(list->TradeRows(), 1, 30000);
    QCOMPARE(list->Model().Text(0, 0), QStringLiteral("buy"));
    QCOMPARE(list->Model().Text(0, 1), QStringLiteral("1.00"));
    QCOMPARE(list->Model().Text(0, 2), QStringLiteral("eurusd"));
    QCOMPARE(list->Model().Icon(0), 7);
    QVERIFY(list->Model().ItemData(0) > 0);
    QCOMPARE(list->Model().Text(1, 0), QStringLiteral("Profit:"));
    QCOMPARE(list->Model().Text(6, 0), QStringLiteral("Free margin:"));
    QCOMPARE(list->Model().Text(7, 0).endsWith(QStringLiteral("Margin level:")), true);  // a position takes margin

    // The ticks move the price: the profit cell changes, and the Profit row follows it.
    const QString first = list->Model().Text(0, 3);
    QTRY_VERIFY_WITH_TIMEOUT(list->Model().Text(0, 3) != first, 30000);
    core::TradeRecord position;
    QVERIFY(trades.TradeAt(0, position));
    QVERIFY(position.ClosePrice() > 0);

    core::SetStopFlag();
    sessionThread.Stop();
    core::ClearStopFlagForTests();
    ui::Link().connectionState = {};
    QVERIFY(server.Stop());
#endif
  }
};

FW_UI_TEST_MAIN(TradeTabLiveTest)
#include "tst_TradeTabLive.moc"
