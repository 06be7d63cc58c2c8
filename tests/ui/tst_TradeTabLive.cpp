// The Trade tab against the demo server: the session thread logs in, a market buy is opened on a
// connection of its own as the trade dialogs do it, and the position shows in the Trade tab with
// its profit following the prices.
#include <cmath>

#include "LiveTerminal.h"
#include "UiTestSupport.h"
#include "core/Notify.h"
#include "trading/TradeTable.h"
#include "ui/base/InternalMessage.h"
#include "ui/terminal/CTerminalView.h"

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

  // The desktop layout's Trade tab over the same live terminal: a buy with a stop loss and a
  // take profit shows the ticket, prices and levels the server gave the trade table.
  void desktopColumnsShowWhatTheServerHolds() {
#ifndef FW_SERVER_PATH
    QSKIP("the demo server is not part of this build");
#else
    test::ServerProcess server(
        test::ServerProcess::Serving{{{"810401", "trade13"}}, {"--always-open"}, FW_SERVER_PATH});
    QVERIFY(server.Started());
    test::LiveTerminal terminal(server.Port(), 810401, "trade13");
    QVERIFY(terminal.WaitConnected());
    ui::TerminalContext context = terminal.Terminal().Context();
    context.layout = ui::FrameLayout::Desktop;
    ui::CTerminalView view(context);
    view.resize(1100, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ui::TradeList* list = view.Trade();
    // The main frame forwards code 8 to its own view; this one is told the same way.
    auto trades = [&] {
      QCoreApplication::postEvent(&view, new ui::InternalEvent(core::NotifyTrades, 0));
      QCoreApplication::processEvents();
      return list->TradeRows();
    };

    double sl = 0, tp = 0;
    const int result = test::Deal("EURUSD", 100, nullptr, [&](const link::Requote& prices) {
      sl = std::round((prices.bid - 0.0100) * 10000) / 10000;
      tp = std::round((prices.ask + 0.0100) * 10000) / 10000;
      link::OpenOrderRequest t;
      t.order.SetSymbol("EURUSD");
      t.order.SetVolume(100);
      t.order.SetType(0);
      t.order.SetPrice(prices.ask);
      t.order.SetStopLoss(sl);
      t.order.SetTakeProfit(tp);
      return t;
    });
    QCOMPARE(result, 0);
    QTRY_VERIFY_WITH_TIMEOUT(trades() == 1, 30000);
    core::TradeRecord held;
    QVERIFY(trading::TradeTable::Instance().TradeAt(0, held));
    QCOMPARE(held.StopLoss(), sl);
    QCOMPARE(held.TakeProfit(), tp);
    auto cell = [list](int column) { return list->Model().Text(0, column); };
    QCOMPARE(cell(ui::kTradeTicket), QString::number(held.Ticket()));
    QCOMPARE(cell(ui::kTradeType), QStringLiteral("buy"));
    QCOMPARE(cell(ui::kTradeSymbol), QStringLiteral("EURUSD"));
    QCOMPARE(cell(ui::kTradePrice).toDouble(), held.OpenPrice());
    QCOMPARE(cell(ui::kTradeStopLoss).toDouble(), sl);
    QCOMPARE(cell(ui::kTradeTakeProfit).toDouble(), tp);
    // The current price follows the ticks as the table takes them.
    QTRY_VERIFY_WITH_TIMEOUT(
        (trades(), trading::TradeTable::Instance().TradeAt(0, held) &&
                       cell(ui::kTradeCurrentPrice).toDouble() == held.ClosePrice() && held.ClosePrice() > 0),
        30000);
    QVERIFY(server.Stop());
#endif
  }
};

FW_UI_TEST_MAIN(TradeTabLiveTest)
#include "tst_TradeTabLive.moc"
