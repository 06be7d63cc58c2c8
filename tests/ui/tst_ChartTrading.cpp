// Trading on a chart with the mouse against a scripted trade server: a level dragged sends one
// Modify and its ghost waits for the answer while the chart stays responsive; a refusal puts the
// line back and says why; Escape, a release outside the chart and a position closed meanwhile
// send nothing; the open line creates a missing level; the menu at a price offers the valid
// pending kinds and opens the form filled in; the × asks, then closes; one-click trades only once
// armed; goldens of the trade layer.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

#include "GoldenImage.h"
#include "ScriptedTradeServer.h"
#include "UiTestSupport.h"
#include "session/TrailingStops.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "history/HistoryCenter.h"
#include "inds/ChartModel.h"
#include "inds/IndicatorFactory.h"
#include "inds/OneClickFile.h"
#include "inds/PaneDraw.h"
#include "link/ServerReplies.h"
#include "support/ChartScene.h"
#include "support/SymbolFixtures.h"
#include "trading/TradeTable.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/MessageBox.h"
#include "ui/base/QtCanvas.h"
#include "ui/base/UiFonts.h"
#include "ui/chart/ChartTradeSource.h"
#include "ui/chart/ChartTrading.h"
#include "ui/chart/ChartWindow.h"
#include "ui/chart/OneClickPanel.h"
#include "ui/trade/MakeTradeDialogs.h"

using namespace fw;
using test::Reply;
using test::TradeServer;

namespace {

constexpr int32_t kMonday = 1704067200;  // 2024-01-01 00:00 UTC
constexpr double kBid = 1.2030;
constexpr double kAsk = 1.2032;

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

core::TradeRecord Trade(int32_t ticket, int16_t type, double open, double sl = 0, double tp = 0) {
  core::TradeRecord t = test::MakeTrade(ticket, "EURUSD", type, 100, open);
  t.SetF64(core::TradeRecord::kStopLoss, sl);
  t.SetF64(core::TradeRecord::kTakeProfit, tp);
  t.SetF64(core::TradeRecord::kClosePrice, type == 0 ? kBid : kAsk);
  return t;
}

// The scenes of the trade layer's goldens.
constexpr int kLayerScene = 0, kDragScene = 1, kBidScene = 2;

// Whether more than a quarter of pixel row y of the price pane is in `colour`.
bool RowDrawn(ui::ChartWindow& chart, int32_t y, uint32_t colour) {
  const inds::PaneRect pane = chart.Model().Record().pricePane;
  const QRgb want = ui::QtCanvas::Colour(colour).rgb() & 0xFFFFFF;
  int n = 0;
  for (int x = pane.left + 1; x < pane.right; ++x)
    if ((chart.Picture().pixel(x, y) & 0xFFFFFF) == want) ++n;
  return n > (pane.right - pane.left) / 4;
}

}  // namespace

class ChartTradingTest : public QObject {
  Q_OBJECT

  int folder_ = 0;
  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<history::HistoryCenter> center_;
  std::unique_ptr<trading::TradeTable> trades_;
  std::filesystem::path profile_;
  std::shared_ptr<session::TrailingStops> trailing_;  // none: the charts offer no trailing stops

  ui::TerminalContext Context() {
    ui::TerminalContext c = test::ContextOf(*db_, *trades_, center_.get());
    c.tradeDialogs = ui::MakeTradeDialogs(c);
    c.trailing = trailing_;
    return c;
  }

  // A chart of EURUSD H1 over 50 bars between 1.2000 and 1.2041, the market at 1.2030 / 1.2032,
  // showing `trades`.
  std::unique_ptr<ui::ChartWindow> Open(const std::vector<core::TradeRecord>& trades) {
    if (!trades_->SetTrades(trades.data(), int(trades.size()))) return nullptr;
    auto window = std::make_unique<ui::ChartWindow>(Context(), "EURUSD", 60, nullptr, profile_);
    window->resize(600, 450);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    for (int i = 0; i < 50; ++i) {
      const double p = 1.2 + 0.0001 * (i % 42);
      center_->AddTick({kMonday + i * 3600, "EURUSD", p, p + 0.0002});
    }
    QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyHistoryData, 0));
    Settle();
    Surface(*window)->repaint();
    return window;
  }

  static QWidget* Surface(ui::ChartWindow& w) { return w.findChild<QWidget*>(QStringLiteral("chartSurface")); }

  // The pixel row of `price` and a column in the middle of the prices.
  static QPoint At(ui::ChartWindow& w, double price) {
    const inds::ChartRecord r = w.Model().Record();
    return {(r.pricePane.left + r.pricePane.right) / 2, inds::OverlayScale(r).Y(price)};
  }

  static void Drag(QWidget* surface, QPoint from, QPoint to) {
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    QTest::mouseMove(surface, (from + to) / 2);
    QTest::mouseMove(surface, to);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
  }

  // Tells the chart that the trade table changed, as the session does.
  static void TradesChanged(ui::ChartWindow& w) {
    QCoreApplication::postEvent(&w, new ui::InternalEvent(core::NotifyTrades, 0));
    Settle();
  }

 private slots:
  void initTestCase() {
    inds::IndicatorFactory::Instance().Fill();
    QVERIFY(ui::RegisterTahoma());
  }

  void init() {
    const auto profiles = core::ProfilesFolder() / ("trading" + std::to_string(++folder_));
    db_ = test::MakeDatabase(profiles);
    db_->ShowSymbol("EURUSD");
    const core::TickRecord tick{1, kMonday, float(kBid), float(kAsk)};
    db_->ApplyTicks(&tick, 1);
    std::filesystem::create_directories(profiles / "bases");
    center_ = std::make_unique<history::HistoryCenter>(*db_, profiles / "bases");
    trades_ = std::make_unique<trading::TradeTable>(*db_);
    profile_ = profiles / "default" / "chart.chr";
    core::ServerSettings s = core::SharedServerSettings::Instance().Get();
    s.SetShowOnChart(1);
    core::SharedServerSettings::Instance().Set(s);
  }

  void cleanup() {
    if (trailing_) trailing_->Join();
    trailing_.reset();
    ui::SetQuestionHook(nullptr);
    trades_.reset();
    center_.reset();
    db_.reset();
  }

  // The stop loss dragged up by 10 points: the pointer says the line can be dragged, a ghost
  // follows at the rounded price, the release sends one Modify. While the server holds its
  // answer the ghost waits, the chart scrolls and paints, and a second drag of the order is
  // refused; once accepted and shown by the table, the line sits at the new level.
  void aDraggedStopLossSendsOneModify() {
    TradeServer server({Reply(link::BuildResultReply(0))});
    test::UseServer(server.Port());
    server.Hold();
    auto w = Open({Trade(7, 0, 1.2021, 1.2005, 1.2038)});
    QVERIFY(w);
    QWidget* surface = Surface(*w);
    const QPoint from = At(*w, 1.2005);
    QTest::mouseMove(surface, from + QPoint(0, 2));
    QTRY_COMPARE(surface->cursor().shape(), Qt::SizeVerCursor);
    const QPoint to = At(*w, 1.2015);
    const inds::ChartRecord r = w->Model().Record();
    const double expected = inds::RoundToDigits(inds::PriceAtY(r.pricePane, r.priceBottom, r.priceTop, to.y()), 4);
    QVERIFY(std::fabs(expected - 1.2015) < 0.00015);

    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    QTest::mouseMove(surface, to);
    auto ghosts = w->Model().TradeGhosts();
    QCOMPARE(ghosts.size(), size_t(1));
    QCOMPARE(ghosts[0].price, expected);
    QVERIFY(!ghosts[0].waiting);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    QTRY_COMPARE(server.Requests().size(), size_t(1));
    QCOMPARE(server.Requests()[0], link::ClientRequest(link::ModifyOrderRequest{7, 1.2021, expected, 1.2038}));
    ghosts = w->Model().TradeGhosts();
    QCOMPARE(ghosts.size(), size_t(1));
    QVERIFY(ghosts[0].waiting);

    // Stalled: the chart answers the keyboard and paints; the order cannot be dragged again.
    surface->setFocus();
    const int32_t zoom = w->Model().Record().zoom;
    int paints = w->PaintCount();
    QTest::keyClick(surface, Qt::Key_Minus);
    QTRY_VERIFY(w->PaintCount() > paints);
    QCOMPARE(w->Model().Record().zoom, zoom / 2);
    QTest::keyClick(surface, Qt::Key_Plus);
    QCOMPARE(w->Model().Record().zoom, zoom);
    surface->repaint();
    Drag(surface, At(*w, 1.2038), At(*w, 1.2040));
    QCOMPARE(w->Trading().Note(), QStringLiteral("Order #7: the last change is still waiting for the server."));
    QCOMPARE(server.Connections(), 1);

    server.Release();
    QTRY_COMPARE(w->Trading().Waiting(), 0);
    QCOMPARE(w->Model().TradeGhosts().size(), size_t(1));  // until the table shows it
    core::TradeRecord moved = Trade(7, 0, 1.2021, expected, 1.2038);
    QVERIFY(trades_->SetTrades(&moved, 1));
    TradesChanged(*w);
    QTRY_VERIFY(w->Model().TradeGhosts().empty());
    surface->repaint();
    const uint32_t fore = w->Model().Colors().values[inds::ChartColors::kForeground];
    QVERIFY(RowDrawn(*w, At(*w, expected).y(), fore));
    QVERIFY(!RowDrawn(*w, from.y(), fore));
    QCOMPARE(server.Connections(), 1);
  }

  // The server refuses, requotes or drops the connection mid-modify: the ghost goes, the line
  // stays where it was and the chart says why. A level on the wrong side of the market is refused
  // before anything is sent.
  void aRefusalPutsTheLineBackAndSaysWhy() {
    TradeServer server({Reply(link::BuildResultReply(link::Code(link::Result::InvalidStops))),
                        Reply(link::BuildResultReply(link::Code(link::Result::Requote))),
                        [](test::st::Peer&) { return false; }});
    test::UseServer(server.Port());
    auto w = Open({Trade(7, 0, 1.2021, 1.2005, 1.2038)});
    QVERIFY(w);
    QWidget* surface = Surface(*w);
    const QString reasons[] = {QStringLiteral("Order #7: Invalid stops. (0x13)"),
                               QStringLiteral("Order #7: Price changed. (0x18)"),
                               QStringLiteral("Order #7: Operation failed. (0x02)")};
    for (const QString& reason : reasons) {
      Drag(surface, At(*w, 1.2005), At(*w, 1.2012));
      QTRY_COMPARE(w->Trading().Note(), reason);
      QVERIFY(w->Model().TradeGhosts().empty());
      QTRY_COMPARE(w->Trading().Waiting(), 0);
    }
    QCOMPARE(server.Requests().size(), size_t(3));
    surface->repaint();
    const uint32_t fore = w->Model().Colors().values[inds::ChartColors::kForeground];
    QVERIFY(RowDrawn(*w, At(*w, 1.2005).y(), fore));
    // The note is drawn along the bottom of the prices, in the colours of the price tags.
    const inds::PaneRect pane = w->Model().Record().pricePane;
    const QRect strip(pane.left + 1, pane.bottom - 20, pane.right - pane.left - 2, 18);
    int fg = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
      for (int x = strip.left(); x <= strip.right(); ++x)
        if ((w->Picture().pixel(x, y) & 0xFFFFFF) == (ui::QtCanvas::Colour(fore).rgb() & 0xFFFFFF)) ++fg;
    QVERIFY(fg > 200);

    Drag(surface, At(*w, 1.2005), At(*w, 1.2035));  // above the bid
    QCOMPARE(w->Trading().Note(), QStringLiteral("The stop loss must be below the bid."));
    QVERIFY(w->Model().TradeGhosts().empty());
    QCOMPARE(server.Connections(), 3);
  }

  // Escape during a drag, a release outside the chart, and the position closed on the server
  // while its level is held: each ends the drag with nothing sent.
  void cancelledDragsSendNothing() {
    TradeServer server({});
    test::UseServer(server.Port());
    auto w = Open({Trade(7, 0, 1.2021, 1.2005, 1.2038)});
    QVERIFY(w);
    QWidget* surface = Surface(*w);
    surface->setFocus();
    QTest::mousePress(surface, Qt::LeftButton, {}, At(*w, 1.2005));
    QTest::mouseMove(surface, At(*w, 1.2012));
    QCOMPARE(w->Model().TradeGhosts().size(), size_t(1));
    QTest::keyClick(surface, Qt::Key_Escape);
    QVERIFY(w->Model().TradeGhosts().empty());
    QTest::mouseRelease(surface, Qt::LeftButton, {}, At(*w, 1.2012));

    QTest::mousePress(surface, Qt::LeftButton, {}, At(*w, 1.2005));
    QTest::mouseMove(surface, At(*w, 1.2012));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(At(*w, 1.2012).x(), surface->height() + 40));
    QVERIFY(w->Model().TradeGhosts().empty());

    QTest::mousePress(surface, Qt::LeftButton, {}, At(*w, 1.2005));
    QTest::mouseMove(surface, At(*w, 1.2012));
    QVERIFY(trades_->SetTrades(nullptr, 0));
    TradesChanged(*w);
    QVERIFY(!w->Model().TradeDragging());
    QCOMPARE(w->Trading().Note(), QStringLiteral("Order #7 was closed: the drag has ended."));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, At(*w, 1.2015));
    Settle();
    QCOMPARE(w->Trading().Sent(), 0);
    QCOMPARE(server.Connections(), 0);
  }

  // From a sell's open line down: its take profit, made where the pointer let go; a pending
  // order's line moves its price.
  void theOpenLineMakesAMissingLevelAndAPendingPriceMoves() {
    TradeServer server({Reply(link::BuildResultReply(0)), Reply(link::BuildResultReply(0))});
    test::UseServer(server.Port());
    auto w = Open({Trade(9, 1, 1.2036), Trade(8, 2, 1.2008, 1.2001)});
    QVERIFY(w);
    QWidget* surface = Surface(*w);
    const inds::ChartRecord r = w->Model().Record();
    auto rowPrice = [&](QPoint p) {
      return inds::RoundToDigits(inds::PriceAtY(r.pricePane, r.priceBottom, r.priceTop, p.y()), 4);
    };
    const QPoint target = At(*w, 1.2024);
    Drag(surface, At(*w, 1.2036), target);
    QTRY_COMPARE(server.Requests().size(), size_t(1));
    QCOMPARE(server.Requests()[0], link::ClientRequest(link::ModifyOrderRequest{9, 1.2036, 0, rowPrice(target)}));
    QTRY_COMPARE(w->Trading().Waiting(), 0);
    const QPoint lower = At(*w, 1.2012);
    Drag(surface, At(*w, 1.2008), lower);
    QTRY_COMPARE(server.Requests().size(), size_t(2));
    QCOMPARE(server.Requests()[1], link::ClientRequest(link::ModifyOrderRequest{8, rowPrice(lower), 1.2001, 0}));
  }

  // The menu at a price below the market offers the kinds valid there, a buy limit opens the
  // pending part of New Order filled in; on a position's line it also offers Close and Modify.
  void theMenuAtAPriceOpensThePendingForm() {
    auto w = Open({Trade(7, 0, 1.2021, 1.2005, 1.2038)});
    QVERIFY(w);
    QWidget* surface = Surface(*w);
    const QPoint at = At(*w, 1.2013);
    const double price = w->Model().PriceAtRow(at.x(), at.y());
    const QString text = QString::number(price, 'f', 4);
    QStringList items;
    QVERIFY(test::ChooseFromContextMenu(surface, at, QStringLiteral("Buy Limit at ") + text, [&](QMenu* menu) {
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text();
    }));
    QCOMPARE(items, (QStringList{QStringLiteral("Buy Limit at ") + text, QStringLiteral("Sell Stop at ") + text}));
    QDialog* form = nullptr;
    QTRY_VERIFY((form = w->findChild<QDialog*>(QStringLiteral("newOrderDialog"))) != nullptr);
    QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("pendingType"))->currentText(), QStringLiteral("Buy Limit"));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("atPrice"))->text(), text);
    form->close();

    items.clear();
    QVERIFY(test::ChooseFromContextMenu(surface, At(*w, 1.2021), QStringLiteral("Modify"), [&](QMenu* menu) {
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text();
    }));
    QCOMPARE(items.mid(0, 2), (QStringList{QStringLiteral("Close"), QStringLiteral("Modify")}));
    // Without trailing stops in the context the position offers none.
    QVERIFY(!items.contains(QStringLiteral("Trailing Stop")));
    QTRY_VERIFY(w->findChild<QDialog*>(QStringLiteral("tradeDialog")) != nullptr);
    w->findChild<QDialog*>(QStringLiteral("tradeDialog"))->close();
    // With them, the position's menu has the same Trailing Stop submenu as the Trade tab.
    auto trailing = std::make_shared<session::TrailingStops>(core::SharedServerSettings::Instance());
    ui::TerminalContext withTrailing = w->Context();
    withTrailing.trailing = trailing;
    items.clear();
    QStringList distances;
    {
      ui::ChartWindow chart(withTrailing, "EURUSD", 60, nullptr);
      chart.resize(w->size());
      chart.show();
      QVERIFY(QTest::qWaitForWindowExposed(&chart));
      QWidget* other = Surface(chart);
      QVERIFY(test::ChooseFromContextMenu(other, At(chart, 1.2021), QStringLiteral("Modify"), [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
          if (a->isSeparator()) continue;
          items << a->text();
          if (a->menu())
            for (QAction* d : a->menu()->actions()) distances << d->text();
        }
      }));
      if (auto* d = chart.findChild<QDialog*>(QStringLiteral("tradeDialog"))) d->close();
    }
    QVERIFY(items.contains(QStringLiteral("Trailing Stop")));
    QVERIFY(distances.contains(QStringLiteral("Off")));
    QVERIFY(distances.contains(QStringLiteral("20 points")));
  }

  // A trailing stop chosen on a position line of a server that cannot be reached is not set: the
  // position's label says why instead of the chart trailing anything.
  void aTrailingStopThatFailsSaysWhyOnThePositionsLabel() {
    test::UseServer(fw::test::ClosedPort());
    core::ServerSettings s = core::SharedServerSettings::Instance().Get();
    s.SetShowOnChart(1);
    core::SharedServerSettings::Instance().Set(s);
    trailing_ = std::make_shared<session::TrailingStops>(core::SharedServerSettings::Instance());
    auto w = Open({Trade(7, 0, 1.2021)});
    QVERIFY(w);
    // What the chart's trade layer is told, from the same stores.
    auto note = [source = ui::ChartTradeSource(Context())] {
      std::vector<inds::TradeLine> lines;
      return source(lines) && lines.size() == 1 ? lines[0].note : std::string("?");
    };
    QCOMPARE(note(), std::string());
    bool chosen = false;
    QVERIFY(test::ChooseFromContextMenu(Surface(*w), At(*w, 1.2021), QString(), [&](QMenu* menu) {
      for (QAction* a : menu->actions()) {
        if (a->text() != QStringLiteral("Trailing Stop") || !a->menu()) continue;
        QMenu* sub = a->menu();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        if (!QTest::qWaitFor([&] { return sub->isVisible(); }, 5000)) return;
        for (QAction* d : sub->actions())
          if (d->text() == QStringLiteral("20 points")) {
            QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(d).center());
            chosen = true;
          }
      }
    }));
    QVERIFY(chosen);
    QTRY_COMPARE(note(), std::string("trailing stop failed: no connection"));
    QCOMPARE(trailing_->Place(7), session::TrailPlace::None);
    QCOMPARE(trailing_->LastRefusal(), link::Code(link::Result::NoConnection));
  }

  // The × on a position's label asks first; No sends nothing, Yes closes the whole position at
  // the price it closes at.
  void theCrossOnALabelClosesAfterAsking() {
    TradeServer server({Reply(link::BuildOrderReply(0, {}))});
    test::UseServer(server.Port());
    auto w = Open({Trade(7, 0, 1.2021)});
    QVERIFY(w);
    QWidget* surface = Surface(*w);
    // The × sits on the label's row, right of its text.
    const QPoint line = At(*w, 1.2021);
    QPoint cross(-1, -1);
    for (int y = line.y() - 20; y <= line.y() && cross.x() < 0; ++y)
      for (int x = 0; x < surface->width() && cross.x() < 0; ++x)
        if (w->Model().TradeCloseAt(x, y)) cross = QPoint(x + 2, y + 2);
    QVERIFY(cross.x() >= 0);
    std::vector<QString> asked;
    ui::SetQuestionHook([&](const ui::MessageRecord& m) {
      asked.push_back(m.text);
      return false;
    });
    QTest::mouseClick(surface, Qt::LeftButton, {}, cross);
    QCOMPARE(asked, (std::vector<QString>{QStringLiteral("Do you want to close order #7 at 1.2030?")}));
    Settle();
    QCOMPARE(server.Connections(), 0);
    ui::SetQuestionHook([](const ui::MessageRecord&) { return true; });
    QTest::mouseClick(surface, Qt::LeftButton, {}, cross);
    QTRY_COMPARE(server.Requests().size(), size_t(1));
    QCOMPARE(server.Requests()[0], link::ClientRequest(link::CloseOrderRequest{7, kBid, 100}));
  }

  // One-click: off by default; shown from the Chart menu it sends nothing (click or key) until
  // armed, and arms only once the notice is accepted; armed, one order per click at the live
  // price, lots the volume rules refuse send nothing; the state comes back with the chart.
  void oneClickTradesOnlyWhenArmed() {
    TradeServer server({Reply(link::BuildOrderReply(0, {})), Reply(link::BuildOrderReply(0, {}))});
    test::UseServer(server.Port());
    {
      auto w = Open({});
      QVERIFY(w);
      ui::OneClickPanel& panel = w->OneClick();
      QVERIFY(!panel.isVisible());
      QVERIFY(test::ChooseFromPopup(w->findChild<QToolButton*>(QStringLiteral("chartMenuButton")),
                                    QStringLiteral("One-Click Trading")));
      QTRY_VERIFY(panel.isVisible());
      auto* buy = panel.findChild<QPushButton*>(QStringLiteral("oneClickBuy"));
      auto* sell = panel.findChild<QPushButton*>(QStringLiteral("oneClickSell"));
      auto* arm = panel.findChild<QToolButton*>(QStringLiteral("oneClickArm"));
      auto* lots = panel.findChild<QLineEdit*>(QStringLiteral("oneClickLots"));
      QVERIFY(buy && sell && arm && lots);
      QCOMPARE(buy->text(), QStringLiteral("Buy 1.2032"));
      QCOMPARE(sell->text(), QStringLiteral("Sell 1.2030"));
      QTest::mouseClick(buy, Qt::LeftButton);
      Surface(*w)->setFocus();
      QTest::keyClick(Surface(*w), Qt::Key_F10, Qt::ShiftModifier);
      Settle();
      QCOMPARE(w->Trading().Note(), QStringLiteral("One-click trading is not armed on this chart."));
      QCOMPARE(server.Connections(), 0);

      int asked = 0;
      ui::SetQuestionHook([&](const ui::MessageRecord& m) {
        ++asked;
        return m.text != QString::fromLatin1(ui::kOneClickNotice);
      });
      QTest::mouseClick(arm, Qt::LeftButton);
      QVERIFY(!panel.Armed());
      ui::SetQuestionHook([&](const ui::MessageRecord&) {
        ++asked;
        return true;
      });
      QTest::mouseClick(arm, Qt::LeftButton);
      QVERIFY(panel.Armed());
      QCOMPARE(asked, 2);
      QCOMPARE(panel.findChild<QLabel*>(QStringLiteral("oneClickState"))->text(), QStringLiteral("One-click armed"));

      QTest::mouseClick(buy, Qt::LeftButton);
      QTRY_COMPARE(server.Requests().size(), size_t(1));
      auto requests = server.Requests();
      const auto* order = std::get_if<link::OpenOrderRequest>(&requests[0]);
      QVERIFY(order);
      QCOMPARE(int(order->order.Type()), 0);
      QCOMPARE(order->order.Volume(), 100);
      QCOMPARE(order->order.Price(), kAsk);
      QTRY_COMPARE(w->Trading().Waiting(), 0);

      lots->setText(QStringLiteral("0.001"));
      QTest::mouseClick(sell, Qt::LeftButton);
      QCOMPARE(w->Trading().Note(), QStringLiteral("Invalid volume: lots above 0 with at most two decimals."));
      lots->setText(QStringLiteral("0.50"));
      QTest::keyClick(Surface(*w), Qt::Key_F9, Qt::ShiftModifier);
      QTRY_COMPARE(server.Requests().size(), size_t(2));
      requests = server.Requests();
      order = std::get_if<link::OpenOrderRequest>(&requests[1]);
      QVERIFY(order);
      QCOMPARE(int(order->order.Type()), 1);
      QCOMPARE(order->order.Volume(), 50);
      QCOMPARE(asked, 2);  // the notice once only
      QTRY_VERIFY(inds::LoadOneClick(inds::OneClickPathBeside(profile_)).armed);
    }
    auto again = Open({});
    QVERIFY(again);
    QVERIFY(again->OneClick().isVisible());
    QVERIFY(again->OneClick().Armed());
  }

  // The trade layer: a buy with its stop loss and take profit, a pending sell stop with its stop
  // and a buy limit below the prices shown, then a drag of the buy's stop in progress with its
  // ghost, in both schemes. And positions opened at the bid (a buy exactly on it, a sell one point
  // above): their labels would meet the bid tag and each other, and stand clear of both inside
  // the prices, the tag alone on the axis; in both schemes and at two device pixels per point.
  void goldenTradeLayer_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<int>("scene");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("file");
    QTest::newRow("green on black") << 0 << kLayerScene << 1.0 << QStringLiteral("chart-trades-green-on-black.png");
    QTest::newRow("black on white") << 1 << kLayerScene << 1.0 << QStringLiteral("chart-trades-black-on-white.png");
    QTest::newRow("drag, green on black")
        << 0 << kDragScene << 1.0 << QStringLiteral("chart-trades-drag-green-on-black.png");
    QTest::newRow("drag, black on white")
        << 1 << kDragScene << 1.0 << QStringLiteral("chart-trades-drag-black-on-white.png");
    QTest::newRow("at the bid, green on black")
        << 0 << kBidScene << 1.0 << QStringLiteral("chart-trades-bid-green-on-black.png");
    QTest::newRow("at the bid, black on white")
        << 1 << kBidScene << 1.0 << QStringLiteral("chart-trades-bid-black-on-white.png");
    QTest::newRow("at the bid, green on black, scale 2")
        << 0 << kBidScene << 2.0 << QStringLiteral("chart-trades-bid-green-on-black-x2.png");
  }

  void goldenTradeLayer() {
    QFETCH(int, scheme);
    QFETCH(int, scene);
    QFETCH(double, ratio);
    QFETCH(QString, file);
    inds::ChartModel model(*center_, *db_);
    model.InitModel("EURUSD", 60);
    model.SetTradeLineSource(ui::ChartTradeSource(*trades_, *db_, core::SharedServerSettings::Instance()));
    std::vector<core::Bar> bars = test::SceneWalk(150);
    for (size_t i = 0; i < bars.size(); ++i) bars[i].time = kMonday + int32_t(i) * 3600;
    const auto job = center_->NextDownload(bars.back().time);
    QVERIFY(job && center_->FinishDownload(job->series, bars.data(), int(bars.size())));
    const double last = bars.back().close;
    const core::TickRecord tick{1, kMonday, float(last), float(last + 0.0002)};
    db_->ApplyTicks(&tick, 1);
    if (scene == kBidScene) {
      core::TradeRecord buy = Trade(7, 0, last);
      buy.SetF64(core::TradeRecord::kProfit, -1.2);
      core::TradeRecord sell = Trade(8, 1, last + 0.0001);
      sell.SetF64(core::TradeRecord::kProfit, -2.0);
      const core::TradeRecord records[] = {buy, sell};
      QVERIFY(trades_->SetTrades(records, 2));
    } else {
      core::TradeRecord buy = Trade(7, 0, last - 0.0040, last - 0.0080, last + 0.0005);
      buy.SetF64(core::TradeRecord::kProfit, 30.0);
      // #9 far under the prices shown: its label at the bottom edge.
      const core::TradeRecord records[] = {buy, Trade(8, 5, last - 0.0110, last - 0.0060), Trade(9, 2, last - 0.0400)};
      QVERIFY(trades_->SetTrades(records, 3));
    }
    model.ApplyColorScheme(scheme);
    model.Layout({0, 0, 400, 300}, true);
    model.Recalculate();
    model.ScrollTo(inds::ChartModel::kNewest);
    QImage image;
    ui::EnsureBackBuffer(image, QSize(400, 300), ratio);
    {
      ui::QtCanvas canvas(image);
      model.PaintChart(canvas);  // lays the trade lines out
    }
    if (scene == kDragScene) {
      QCOMPARE(model.BeginTradeDrag({7, inds::TradeLevel::StopLoss}), std::string());
      model.MoveTradeDrag(inds::OverlayScale(model.Record()).Y(last - 0.0050));
      QCOMPARE(model.TradeGhosts().size(), size_t(1));
    }
    {
      ui::QtCanvas canvas(image);
      model.Paint(canvas);
    }
    const QString wrong = test::CheckGolden(image, file);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }
};

FW_UI_TEST_MAIN(ChartTradingTest)
#include "tst_ChartTrading.moc"
