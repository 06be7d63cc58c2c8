// The History tab against the demo server: the session's code 9 after login loads the account's
// deposit; a buy opened and closed on connections of their own, as the trade dialogs do it, makes
// the closing worker post code 9, and the tab then shows the closed buy under the deposit.
#include "LiveTerminal.h"
#include "UiTestSupport.h"
#include "trading/TradeTable.h"

using namespace fw;

class HistoryTabLiveTest : public QObject {
  Q_OBJECT

 private slots:
  void closedBuyFollowsTheDeposit() {
#ifndef FW_SERVER_PATH
    QSKIP("the demo server is not part of this build");
#else
    test::ServerProcess server(test::ServerProcess::Serving{{{"820500", "hist12"}}, {"--always-open"}, FW_SERVER_PATH});
    QVERIFY(server.Started());
    test::LiveTerminal terminal(server.Port(), 820500, "hist12");
    QVERIFY(terminal.WaitConnected());
    auto& trades = trading::TradeTable::Instance();

    // After login: the deposit the account was opened with, and the totals.
    ui::HistoryList* list = terminal.Frame().Terminal()->History();
    QTRY_COMPARE_WITH_TIMEOUT(list->RowCount(), 1 + 3, 30000);
    QCOMPARE(list->Model().Text(0, 0), QStringLiteral("balance"));
    QCOMPARE(list->Model().Text(0, 1), QString());
    const QString deposit = list->Model().Text(0, 3);
    QCOMPARE(list->Model().Text(2, 0), QStringLiteral("Deposit/Withdrawal:"));
    QCOMPARE(list->Model().Text(2, 3), deposit);
    QCOMPARE(list->Model().Text(1, 3), QStringLiteral("0.00"));

    QCOMPARE(test::OpenBuy("EURUSD", 100), 0);
    core::TradeRecord position;
    QTRY_VERIFY_WITH_TIMEOUT(trades.TradeAt(0, position), 30000);
    const int closed =
        test::Deal("EURUSD", 100, terminal.Frame().Context().notices.get(), [&position](const link::Requote& p) {
          return link::CloseOrderRequest{position.Ticket(), p.bid, position.Volume()};
        });
    QCOMPARE(closed, 0);

    // The close's code 9: the buy, closed after the deposit, follows it.
    QTRY_COMPARE_WITH_TIMEOUT(list->RowCount(), 2 + 3, 30000);
    QCOMPARE(list->Model().Text(0, 0), QStringLiteral("balance"));
    QCOMPARE(list->Model().Text(1, 0), QStringLiteral("buy"));
    QCOMPARE(list->Model().Text(1, 1), QStringLiteral("1.00"));
    QCOMPARE(list->Model().Text(1, 2), QStringLiteral("eurusd"));
    QCOMPARE(list->Model().ItemData(1), position.Ticket());
    QCOMPARE(list->Model().Text(2, 0), QStringLiteral("Profit/Loss:"));
    QCOMPARE(list->Model().Text(2, 3), list->Model().Text(1, 3));  // no commission or swap on the demo
    QCOMPARE(list->Model().Text(3, 3), deposit);
    QVERIFY(server.Stop());
#endif
  }
};

FW_UI_TEST_MAIN(HistoryTabLiveTest)
#include "tst_HistoryTabLive.moc"
