// Trading from the windows against the demo server: the session thread keeps the Trade tab up to
// date while the order dialogs, opened from the command bar and the Trade tab, open a market
// buy, modify its stops, close half of it, close the rest by an opposite sell, and place and
// delete a pending order. After each step the Trade tab shows what the server holds.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "LiveTerminal.h"
#include "UiTestSupport.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TradeTable.h"
#include "ui/frame/CMainFrame.h"
#include "ui/terminal/HistoryList.h"
#include "ui/base/InternalMessage.h"
#include "ui/trade/OrderDialog.h"
#include "ui/base/UiLink.h"

using namespace fw;

namespace {

template <typename W>
W* Find(QWidget* dialog, const char* name) {
  W* w = dialog ? dialog->findChild<W*>(QString::fromLatin1(name)) : nullptr;
  if (!w) qFatal("no widget %s", name);
  return w;
}

void Type(QWidget* d, const char* field, const QString& text) {
  auto* e = Find<QLineEdit>(d, field);
  e->setFocus();
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(e, Qt::Key_Backspace);
  QTest::keyClicks(e, text);
}

void Click(QWidget* d, const char* name) { QTest::mouseClick(Find<QPushButton>(d, name), Qt::LeftButton); }

// Clicks `button` of the dialog and carries the transaction through, accepting requotes. True
// once the dialog closed after success; false after an error box (its text in `error`).
bool Complete(QPointer<ui::OrderDialog> d, const char* button, QString& error) {
  test::MessageRecorder messages;
  Click(d, button);
  for (int round = 0; round < 20; ++round) {
    // A confirmation (an information note) is no error; every other box is.
    auto failed = [&] {
      for (const ui::MessageRecord& m : messages.messages)
        if (m.icon != QMessageBox::Information) return true;
      return false;
    };
    const bool settled =
        QTest::qWaitFor([&] { return !d || failed() || (d->Requote() && d->Requote()->isVisible()); }, 20000);
    if (failed()) {
      error = messages.messages.back().text;
      return false;
    }
    if (!settled) break;
    if (!d) return true;
    Click(d->Requote(), "ok");
  }
  error = QStringLiteral("no outcome");
  return false;
}

// The row of the first trade of `type` ("buy", "sell", "blimit"), or -1.
int RowOf(ui::TradeList* list, const QString& type) {
  for (int r = 0; r < list->TradeRows(); ++r)
    if (list->Model().Text(r, 0) == type) return r;
  return -1;
}

void DoubleClickRow(ui::TradeList* list, int row) {
  const QRect cell = list->visualRect(list->model()->index(row, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

class TradingLiveTest : public QObject {
  Q_OBJECT

  ui::CMainFrame* frame_ = nullptr;

  // New Order from the command bar, with EURUSD chosen.
  QPointer<ui::OrderDialog> NewOrder() {
    QAction* action = frame_->CommandBar()->NewOrderAction();
    if (!QTest::qWaitFor([action] { return action->isEnabled(); }, 5000)) return nullptr;
    action->trigger();
    ui::TradeList* list = frame_->Terminal()->Trade();
    if (!QTest::qWaitFor([&] { return list->OpenDialog() != nullptr; }, 5000)) return nullptr;
    auto* d = qobject_cast<ui::OrderDialog*>(list->OpenDialog());
    auto* symbols = Find<QComboBox>(d, "symbol");
    symbols->setCurrentIndex(symbols->findText(QStringLiteral("EURUSD")));
    return d;
  }

 private slots:
  void tradeThroughTheDialogs() {
#ifndef FW_SERVER_PATH
    QSKIP("the demo server is not part of this build");
#else
    test::ServerProcess server(
        test::ServerProcess::Serving{{{"810500", "trade15"}}, {"--always-open"}, FW_SERVER_PATH});
    QVERIFY(server.Started());
    test::LiveTerminal terminal(server.Port(), 810500, "trade15");
    ui::CMainFrame& frame = terminal.Frame();
    frame_ = &frame;
    auto& securities = frame.Context().securities;
    auto& trades = frame.Context().trades;
    QVERIFY(terminal.WaitConnected());
    ui::TradeList* list = frame.Terminal()->Trade();
    QTRY_COMPARE_WITH_TIMEOUT(list->Model().Text(1, 0), QStringLiteral("Balance:"), 30000);
    market::MarketWatchEntry eurusd;
    QTRY_VERIFY_WITH_TIMEOUT(securities.FindEntry("EURUSD", eurusd) && eurusd.bid > 0, 30000);
    // The History tab reloads after each transaction of the Trade, Close Trade and Pending Order
    // dialogs; at login it holds the first deposit.
    ui::HistoryList* history = frame.Terminal()->History();
    QTRY_COMPARE_WITH_TIMEOUT(history->RecordRows(), 1, 30000);
    QString error;

    // 1. A market buy of one lot.
    auto d = NewOrder();
    QVERIFY(d);
    Type(d, "lots", QStringLiteral("1.00"));
    QVERIFY2(Complete(d, "buy", error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(list->TradeRows(), 1, 20000);
    QCOMPARE(list->Model().Text(0, 0), QStringLiteral("buy"));
    QCOMPARE(list->Model().Text(0, 1), QStringLiteral("1.00"));
    QCOMPARE(list->Model().Text(0, 2), QStringLiteral("eurusd"));
    core::TradeRecord buy;
    QVERIFY(trades.TradeAt(0, buy));

    // 2. Its stop loss 100 points under the opening.
    list->SelectRow(0);
    list->OnCommand(ui::kCmdModifyOrder);  // the menu's "Modify Order"
    QTRY_VERIFY(list->OpenDialog());
    d = qobject_cast<ui::OrderDialog*>(list->OpenDialog());
    QCOMPARE(d->objectName(), QStringLiteral("tradeDialog"));
    const double stop = std::round((buy.OpenPrice() - 0.0100) * 10000) / 10000;
    Type(d, "stopLoss", QString::number(stop, 'f', 4));
    QVERIFY2(Complete(d, "modify", error), qPrintable(error));
    core::TradeRecord modified;
    QTRY_VERIFY_WITH_TIMEOUT(trades.FindTrade(buy.Ticket(), modified) && std::fabs(modified.StopLoss() - stop) < 1e-6,
                             20000);
    QCOMPARE(list->TradeRows(), 1);

    // 3. Half of it closed: the double-tap on a position opens Close Trade.
    DoubleClickRow(list, 0);
    QTRY_VERIFY(list->OpenDialog());
    d = qobject_cast<ui::OrderDialog*>(list->OpenDialog());
    QCOMPARE(d->objectName(), QStringLiteral("closeTradeDialog"));
    Type(d, "lots", QStringLiteral("0.50"));
    QVERIFY2(Complete(d, "close", error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(list->Model().Text(0, 1), QStringLiteral("0.50"), 20000);
    QCOMPARE(list->TradeRows(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(history->RecordRows(), 2, 20000);  // the deposit, the half closed

    // 4. An opposite sell of 0.50, then the buy closed by it: nothing stays open.
    d = NewOrder();
    QVERIFY(d);
    Type(d, "lots", QStringLiteral("0.50"));
    QVERIFY2(Complete(d, "sell", error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(list->TradeRows(), 2, 20000);
    DoubleClickRow(list, RowOf(list, QStringLiteral("buy")));
    QTRY_VERIFY(list->OpenDialog());
    d = qobject_cast<ui::OrderDialog*>(list->OpenDialog());
    auto* closeBy = Find<QComboBox>(d, "closeBy");
    QCOMPARE(closeBy->count(), 2);
    closeBy->setFocus();
    QTest::keyClick(closeBy, Qt::Key_Down);
    QVERIFY2(Complete(d, "closeByButton", error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(list->TradeRows(), 0, 20000);
    QCOMPARE(list->Model().Text(0, 0), QStringLiteral("Profit:"));
    QTRY_COMPARE_WITH_TIMEOUT(history->RecordRows(), 4, 20000);  // and the buy and the sell closed by it

    // 5. A buy limit 200 points under the market, then deleted from the Trade tab's menu.
    d = NewOrder();
    QVERIFY(d);
    QVERIFY(securities.FindEntry("EURUSD", eurusd));
    Type(d, "atPrice", QString::number(eurusd.ask - 0.0200, 'f', 4));
    QVERIFY2(Complete(d, "send", error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(list->TradeRows(), 1, 20000);
    QCOMPARE(list->Model().Text(0, 0), QStringLiteral("blimit"));
    QCOMPARE(list->Model().Icon(0), 8);
    {
      test::MessageRecorder confirm;
      ui::SetHookAnswer(true);
      list->SelectRow(0);
      list->OnCommand(ui::kCmdCloseOrder);  // "Delete Order" on a pending order
      QTRY_VERIFY(list->OpenDialog());
      QPointer<QDialog> pending = list->OpenDialog();
      QTRY_VERIFY_WITH_TIMEOUT(!pending, 20000);
      QCOMPARE(confirm.messages.size(), size_t(1));
      QCOMPARE(confirm.messages[0].text, QStringLiteral("Are you sure you want to delete this order?"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(list->TradeRows(), 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(history->RecordRows(), 5, 20000);  // and the cancelled buy limit

    frame_ = nullptr;
    QVERIFY(server.Stop());
#endif
  }
};

FW_UI_TEST_MAIN(TradingLiveTest)
#include "tst_TradingLive.moc"
