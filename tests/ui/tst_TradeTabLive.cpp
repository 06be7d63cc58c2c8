// The Trade tab against the demo server: the session thread logs in, a market buy is opened on a
// connection of its own as the trade dialogs do it, and the position shows in the Trade tab with
// its profit following the prices.
#include "LiveTerminal.h"
#include "UiTestSupport.h"
#include "trading/TradeTable.h"

using namespace fw;

class TradeTabLiveTest : public QObject {
  Q_OBJECT

 private slots:
  void positionShowsWithMovingProfit() {
#ifndef FW_SERVER_PATH
    QSKIP("the demo server is not part of this build");
#else
    test::ServerProcess server(
        test::ServerProcess::Serving{{{"810400", "trade12"}}, {"--always-open"}, FW_SERVER_PATH});
    QVERIFY(server.Started());
    test::LiveTerminal terminal(server.Port(), 810400, "trade12");
    QVERIFY(terminal.WaitConnected());
    auto& trades = trading::TradeTable::Instance();

    ui::TradeList* list = terminal.Frame().Terminal()->Trade();
    // Logged in: the summary rows are there before any trade.
    QTRY_COMPARE_WITH_TIMEOUT(list->Model().Text(1, 0), QStringLiteral("Balance:"), 30000);
    QCOMPARE(list->TradeRows(), 0);

    QCOMPARE(test::OpenBuy("EURUSD", 100), 0);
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
    QVERIFY(server.Stop());
#endif
  }
};

FW_UI_TEST_MAIN(TradeTabLiveTest)
#include "tst_TradeTabLive.moc"
