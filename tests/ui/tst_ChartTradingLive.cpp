// Trading on a live EURUSD chart with the mouse against the demo server (a stop level of 50
// points on EURUSD): a stop loss dragged 10 points sends one Modify and the line then sits at the
// server's level; a drag inside the stop level is refused by the server and the line comes back
// with its reason; Escape sends nothing; a pending order dragged to a new price is modified; the
// menu places a buy limit under the ask at the clicked price; one-click sends nothing until armed,
// then one order per click. What was sent is counted in the journal's trade lines.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

#include "LiveTerminal.h"
#include "UiTestSupport.h"
#include "core/Journal.h"
#include "inds/PaneDraw.h"
#include "inds/TradeLayer.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TradeTable.h"
#include "ui/base/MessageBox.h"
#include "ui/chart/ChartTrading.h"
#include "ui/chart/OneClickPanel.h"
#include "ui/trade/OrderDialog.h"

using namespace fw;

namespace {

constexpr int32_t kAccount = 810500;

// The journal's lines from `mark` on that contain `text`.
int JournalCount(uint64_t mark, const std::string& text) {
  std::vector<core::JournalLine> lines;
  core::Journal::Instance().Feed().Since(mark, lines);
  int n = 0;
  for (const core::JournalLine& l : lines)
    if (l.text.find(text) != std::string::npos) ++n;
  return n;
}

uint64_t JournalMark() {
  std::vector<core::JournalLine> lines;
  return core::Journal::Instance().Feed().Since(1, lines);
}

QWidget* Surface(ui::ChartWindow& w) { return w.findChild<QWidget*>(QStringLiteral("chartSurface")); }

QPoint At(ui::ChartWindow& w, double price) {
  const inds::ChartRecord r = w.Model().Record();
  return {(r.pricePane.left + r.pricePane.right) / 2, inds::OverlayScale(r).Y(price)};
}

// The price a pointer at row y stands for, as the chart rounds it.
double RowPrice(ui::ChartWindow& w, int y) {
  const inds::ChartRecord r = w.Model().Record();
  return inds::RoundToDigits(inds::PriceAtY(r.pricePane, r.priceBottom, r.priceTop, y), r.digits);
}

void Drag(QWidget* surface, QPoint from, QPoint to) {
  QTest::mousePress(surface, Qt::LeftButton, {}, from);
  QTest::mouseMove(surface, (from + to) / 2);
  QTest::mouseMove(surface, to);
  QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
}

// One transaction on a trade worker's connection, as the dialogs send it.
int Send(const session::TradeTransaction& t) {
  session::TradeWorker worker(
      core::SharedServerSettings::Instance(), [](link::Result) {}, nullptr);
  if (!worker.Begin(t)) return -1;
  worker.Join();
  return worker.Result() ? link::Code(*worker.Result()) : -1;
}

}  // namespace

class ChartTradingLiveTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::ServerProcess> server_;
  std::unique_ptr<test::LiveTerminal> terminal_;
  QPointer<ui::ChartWindow> chart_;

  trading::TradeTable& Trades() { return terminal_->Frame().Context().trades; }
  market::MarketWatchEntry Quote() {
    market::MarketWatchEntry e;
    terminal_->Frame().Context().securities.FindEntry("EURUSD", e);
    return e;
  }
  // The open trade of `type` (0 buy, 2 buy limit), or a ticket of 0.
  core::TradeRecord FindType(int type) {
    core::TradeRecord t;
    for (int i = 0; Trades().TradeAt(i, t); ++i)
      if (t.Type() == type) return t;
    return {};
  }
  // Widens the chart's prices (a drag down the price axis) until they span `span` and the range
  // stays put while prices move.
  bool Widen(double span) {
    QWidget* surface = Surface(*chart_);
    for (int round = 0; round < 10; ++round) {
      surface->repaint();
      const inds::ChartRecord r = chart_->Model().Record();
      if (r.priceTop - r.priceBottom >= span && !chart_->Model().AutoScale()) return true;
      const QPoint grip(r.pricePane.right + 15, (r.pricePane.top + r.pricePane.bottom) / 2);
      QTest::mousePress(surface, Qt::LeftButton, {}, grip);
      QTest::mouseMove(surface, grip + QPoint(0, 40));
      QTest::mouseMove(surface, grip + QPoint(0, 80));
      QTest::mouseRelease(surface, Qt::LeftButton, {}, grip + QPoint(0, 80));
    }
    return false;
  }

 private slots:
  void initTestCase() {
#ifndef FW_SERVER_PATH
    QSKIP("the demo server is not part of this build");
#else
    server_ = std::make_unique<test::ServerProcess>(test::ServerProcess::Serving{
        {{"810500", "drag25"}}, {"--always-open", "--stop-level", "EURUSD=50"}, FW_SERVER_PATH});
    QVERIFY(server_->Started());
    terminal_ = std::make_unique<test::LiveTerminal>(server_->Port(), kAccount, "drag25", true);
    QVERIFY(terminal_->WaitConnected());
    chart_ = test::OpenChart(terminal_->Frame(), "EURUSD");
    QVERIFY(chart_);
    chart_->resize(800, 600);
    QTRY_VERIFY_WITH_TIMEOUT(Quote().bid > 0, 30000);
    QVERIFY(Widen(0.0600));
#endif
  }

  void cleanupTestCase() {
    ui::SetQuestionHook(nullptr);
    terminal_.reset();
    if (server_) QVERIFY(server_->Stop());
  }

  // A buy with its stop loss 100 points under the bid; the stop dragged 10 points lower.
  void aStopLossDraggedTenPointsIsModifiedOnce() {
    const market::MarketWatchEntry q = Quote();
    const double stop = std::round((q.bid - 0.0100) * 10000) / 10000;
    QCOMPARE(test::Deal("EURUSD", 100, nullptr,
                        [&](const link::Requote& prices) {
                          link::OpenOrderRequest t;
                          t.order.SetSymbol("EURUSD");
                          t.order.SetVolume(100);
                          t.order.SetType(0);
                          t.order.SetPrice(prices.ask);
                          t.order.SetStopLoss(stop);
                          return t;
                        }),
             0);
    QTRY_VERIFY_WITH_TIMEOUT(FindType(0).Ticket() != 0, 20000);
    const core::TradeRecord buy = FindType(0);
    QTRY_VERIFY_WITH_TIMEOUT(chart_->Model().FindTradeLine(buy.Ticket()).has_value(), 20000);
    Surface(*chart_)->repaint();
    const uint64_t mark = JournalMark();
    const QPoint from = At(*chart_, buy.StopLoss());
    const QPoint to = At(*chart_, buy.StopLoss() - 0.0010);
    const double expected = RowPrice(*chart_, to.y());
    QVERIFY2(std::fabs(expected - (buy.StopLoss() - 0.0010)) <= 0.00015, qPrintable(QString::number(expected)));
    Drag(Surface(*chart_), from, to);
    core::TradeRecord now;
    QTRY_VERIFY_WITH_TIMEOUT(Trades().FindTrade(buy.Ticket(), now) && std::fabs(now.StopLoss() - expected) < 1e-9,
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(chart_->Model().TradeGhosts().empty(), 20000);
    QCOMPARE(JournalCount(mark, "modify order #" + std::to_string(buy.Ticket())), 1);
    QCOMPARE(JournalCount(mark, "was modified"), 1);
    Surface(*chart_)->repaint();
    const auto line = chart_->Model().FindTradeLine(buy.Ticket());
    QVERIFY(line);
    QCOMPARE(line->stopLoss, expected);  // the chart's line is the server's level
  }

  // 20 points under the bid is on the right side, so it is sent; the server's stop level refuses
  // it, the line stays and the chart gives the server's reason.
  void aDragInsideTheStopLevelIsRefused() {
    const core::TradeRecord buy = FindType(0);
    QVERIFY(buy.Ticket() != 0);
    const uint64_t mark = JournalMark();
    const double bid = Quote().bid;
    Drag(Surface(*chart_), At(*chart_, buy.StopLoss()), At(*chart_, bid - 0.0020));
    QTRY_COMPARE_WITH_TIMEOUT(chart_->Trading().Note(),
                              QStringLiteral("Order #%1: Invalid stops. (0x13)").arg(buy.Ticket()), 20000);
    QVERIFY(chart_->Model().TradeGhosts().empty());
    QCOMPARE(JournalCount(mark, "modify failed"), 1);
    core::TradeRecord now;
    QVERIFY(Trades().FindTrade(buy.Ticket(), now));
    QCOMPARE(now.StopLoss(), buy.StopLoss());
    QCOMPARE(chart_->Model().FindTradeLine(buy.Ticket())->stopLoss, buy.StopLoss());
  }

  void escapeSendsNothing() {
    const core::TradeRecord buy = FindType(0);
    QVERIFY(buy.Ticket() != 0);
    const uint64_t mark = JournalMark();
    const int sent = chart_->Trading().Sent();
    QWidget* surface = Surface(*chart_);
    surface->setFocus();
    QTest::mousePress(surface, Qt::LeftButton, {}, At(*chart_, buy.StopLoss()));
    QTest::mouseMove(surface, At(*chart_, buy.StopLoss() - 0.0030));
    QCOMPARE(chart_->Model().TradeGhosts().size(), size_t(1));
    QTest::keyClick(surface, Qt::Key_Escape);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, At(*chart_, buy.StopLoss() - 0.0030));
    QVERIFY(chart_->Model().TradeGhosts().empty());
    QCOMPARE(chart_->Trading().Sent(), sent);
    QCOMPARE(chart_->Trading().Waiting(), 0);
    QCOMPARE(JournalCount(mark, "modify order"), 0);
  }

  // A buy limit 150 points under the ask, dragged 20 points higher.
  void aPendingOrderDraggedToANewPriceIsModified() {
    const double price = std::round((Quote().ask - 0.0150) * 10000) / 10000;
    link::OpenOrderRequest t;
    t.order.SetSymbol("EURUSD");
    t.order.SetVolume(100);
    t.order.SetType(2);
    t.order.SetPrice(price);
    QCOMPARE(Send(t), 0);
    QTRY_VERIFY_WITH_TIMEOUT(FindType(2).Ticket() != 0, 20000);
    const core::TradeRecord limit = FindType(2);
    QTRY_VERIFY_WITH_TIMEOUT(chart_->Model().FindTradeLine(limit.Ticket()).has_value(), 20000);
    Surface(*chart_)->repaint();
    const uint64_t mark = JournalMark();
    const QPoint to = At(*chart_, price + 0.0020);
    const double expected = RowPrice(*chart_, to.y());
    Drag(Surface(*chart_), At(*chart_, price), to);
    core::TradeRecord now;
    QTRY_VERIFY_WITH_TIMEOUT(Trades().FindTrade(limit.Ticket(), now) && std::fabs(now.OpenPrice() - expected) < 1e-9,
                             20000);
    QCOMPARE(JournalCount(mark, "modify order #" + std::to_string(limit.Ticket())), 1);
  }

  // The menu 100 points under the ask offers a buy limit there; the form it opens places it.
  void theMenuPlacesABuyLimitAtTheClickedPrice() {
    const int before = Trades().TradeCount();
    const QPoint at = At(*chart_, Quote().ask - 0.0100);
    const double price = RowPrice(*chart_, at.y());
    QVERIFY(price < Quote().ask);
    QVERIFY(test::ChooseFromContextMenu(Surface(*chart_), at,
                                        QStringLiteral("Buy Limit at %1").arg(QString::number(price, 'f', 4))));
    QPointer<ui::OrderDialog> form;
    QTRY_VERIFY((form = chart_->findChild<ui::OrderDialog*>(QStringLiteral("newOrderDialog"))) != nullptr);
    QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("pendingType"))->currentText(), QStringLiteral("Buy Limit"));
    test::MessageRecorder messages;
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("send")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!form, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(Trades().TradeCount(), before + 1, 20000);
    bool found = false;
    core::TradeRecord t;
    for (int i = 0; Trades().TradeAt(i, t); ++i)
      if (t.Type() == 2 && std::fabs(t.OpenPrice() - price) < 1e-9) found = true;
    QVERIFY(found);
  }

  // Unarmed, Buy sends nothing; armed after the notice, each click is one market order.
  void oneClickSendsOneOrderPerClickOnlyWhenArmed() {
    QVERIFY(test::ChooseFromPopup(chart_->findChild<QToolButton*>(QStringLiteral("chartMenuButton")),
                                  QStringLiteral("One-Click Trading")));
    ui::OneClickPanel& panel = chart_->OneClick();
    QTRY_VERIFY(panel.isVisible());
    auto* buy = panel.findChild<QPushButton*>(QStringLiteral("oneClickBuy"));
    auto* arm = panel.findChild<QToolButton*>(QStringLiteral("oneClickArm"));
    const int before = Trades().TradeCount();
    const uint64_t mark = JournalMark();
    const int sent = chart_->Trading().Sent();
    QTest::mouseClick(buy, Qt::LeftButton);
    QCOMPARE(chart_->Trading().Sent(), sent);
    ui::SetQuestionHook([](const ui::MessageRecord&) { return true; });
    QTest::mouseClick(arm, Qt::LeftButton);
    QVERIFY(panel.Armed());
    for (int click = 1; click <= 2; ++click) {
      QTest::mouseClick(buy, Qt::LeftButton);
      QTRY_COMPARE_WITH_TIMEOUT(Trades().TradeCount(), before + click, 20000);
      QTRY_COMPARE_WITH_TIMEOUT(chart_->Trading().Waiting(), 0, 20000);
    }
    // Two orders went out, and the click before arming sent none.
    QCOMPARE(JournalCount(mark, "'810500': order buy"), 2);
  }
};

FW_UI_TEST_MAIN(ChartTradingLiveTest)
#include "tst_ChartTradingLive.moc"
