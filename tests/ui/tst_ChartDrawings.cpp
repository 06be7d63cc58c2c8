// Drawing on a chart window with the mouse: each kind placed by clicks, the object on the same
// bars after a period change and a zoom, a second chart of the symbol showing it, move, reshape,
// delete, undo and redo, a restart over the same folder, a damaged file, a line alert on a
// crossing tick, and goldens of every kind in both colour schemes.
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "GoldenImage.h"
#include "UiTestSupport.h"
#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/Notify.h"
#include "drawings/DrawingPainter.h"
#include "drawings/DrawingsFile.h"
#include "drawings/LineAlertsFile.h"
#include "history/HistoryCenter.h"
#include "inds/ChartModel.h"
#include "inds/IndicatorFactory.h"
#include "support/ChartScene.h"
#include "support/DrawingScene.h"
#include "inds/Fixture.h"
#include "inds/Reference.h"
#include "drawings/IndicatorAlertsFile.h"
#include <QDialogButtonBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include "core/Files.h"
#include "ui/base/DrawingAlerts.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/QtCanvas.h"
#include "ui/base/UiFonts.h"
#include "ui/chart/ChartDrawings.h"
#include "ui/chart/ChartWindow.h"

using namespace fw;
using drawings::Drawing;
using drawings::DrawingKind;

namespace {

constexpr int32_t kMonday = 1704067200;  // 2024-01-01 00:00 UTC
constexpr uint32_t kDefaultColour = drawings::DrawingStyle{}.colour;

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Whether a pixel within `reach` of (x, y) of the window's picture has the drawings' default colour.
bool DrawnNear(ui::ChartWindow& chart, double x, double y, int reach = 1) {
  const QImage& image = chart.Picture();
  const qreal ratio = image.devicePixelRatio();
  const QRgb want = ui::QtCanvas::Colour(kDefaultColour).rgb() & 0xFFFFFF;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint p(int((x + dx) * ratio), int((y + dy) * ratio));
      if (image.rect().contains(p) && (image.pixel(p) & 0xFFFFFF) == want) return true;
    }
  return false;
}

// The column the price pane draws bar `b` at (its documented mapping), found by the bar's time.
std::optional<int> ColumnOfTime(ui::ChartWindow& chart, int64_t time) {
  std::optional<int> column;
  chart.Model().WithChartRecord([&](const inds::ChartRecord& live) {
    for (int32_t b = 0; b < live.barCount; ++b)
      if (live.bars[b].time == time) column = live.pricePane.left + 1 + (b - live.firstVisible) * live.zoom;
  });
  return column;
}

std::optional<core::Bar> BarOfTime(ui::ChartWindow& chart, int64_t time) {
  std::optional<core::Bar> bar;
  chart.Model().WithChartRecord([&](const inds::ChartRecord& r) {
    for (int32_t b = 0; b < r.barCount; ++b)
      if (r.bars[b].time == time) bar = r.bars[b];
  });
  return bar;
}

// The pixel row of a price on the chart's price pane now.
double RowOf(ui::ChartWindow& chart, double price) {
  double y = 0;
  chart.Model().WithChartRecord(
      [&](const inds::ChartRecord& r) { y = drawings::BarProjection(drawings::ViewOf(r)).Y(price); });
  return y;
}

double ColumnOf(ui::ChartWindow& chart, int64_t time) {
  double x = 0;
  chart.Model().WithChartRecord(
      [&](const inds::ChartRecord& r) { x = drawings::BarProjection(drawings::ViewOf(r)).X(time); });
  return x;
}

struct FakeSink : ui::NotificationSink {
  std::shared_ptr<int> sent = std::make_shared<int>(0);
  void Send(const QString&, const QString&, std::function<void(bool)> done) override {
    ++*sent;
    done(true);
  }
};

}  // namespace

class ChartDrawingsTest : public QObject {
  Q_OBJECT

  int folder_ = 0;
  std::filesystem::path profiles_;
  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<history::HistoryCenter> center_;
  std::shared_ptr<drawings::DrawingLibrary> library_;
  bool fed_ = false;

  ui::TerminalContext Context() {
    ui::TerminalContext c = test::ContextOf(*db_, *center_);
    c.drawings = library_;
    return c;
  }

  // Ticks every quarter hour for four days: H1 and M15 both have bars, with bodies and wicks.
  void Feed() {
    for (int i = 0; i < 384; ++i) {
      const double p = 1.2 + 0.0004 * (i % 37) - 0.0003 * (i % 11);
      center_->AddTick({kMonday + i * 900, "EURUSD", p, p + 0.0002});
    }
  }

  // A chart of EURUSD H1 over the fixture's library, painted, its drawings read.
  std::unique_ptr<ui::ChartWindow> Open(const std::string& profile = "chart.chr") {
    auto window = std::make_unique<ui::ChartWindow>(Context(), "EURUSD", 60, nullptr, profiles_ / profile);
    window->resize(480, 360);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    // The series exist once a chart asks for them; later charts of the symbol find them filled.
    if (!fed_) Feed();
    fed_ = true;
    QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyHistoryData, 0));
    Settle();
    if (!QTest::qWaitFor([&] { return window->Drawings()->Store() != nullptr; }, 5000)) return nullptr;
    return window;
  }

  static QWidget* Surface(ui::ChartWindow& w) { return w.findChild<QWidget*>(QStringLiteral("chartSurface")); }

  static bool Choose(ui::ChartWindow& w, const char* item) {
    return test::ChooseFromPopup(w.findChild<QToolButton*>(QStringLiteral("drawingsButton")),
                                 QString::fromLatin1(item));
  }

  static std::vector<Drawing> Objects(ui::ChartWindow& w) { return w.Drawings()->Store()->Drawings(); }

 private slots:
  void initTestCase() {
    inds::IndicatorFactory::Instance().Fill();
    QVERIFY(ui::RegisterTahoma());
  }

  void init() {
    profiles_ = core::ProfilesFolder() / ("d" + std::to_string(++folder_));
    db_ = test::MakeDatabase(profiles_);
    db_->ShowSymbol("EURUSD");
    std::filesystem::create_directories(profiles_ / "bases");
    center_ = std::make_unique<history::HistoryCenter>(*db_, profiles_ / "bases");
    library_ = std::make_shared<drawings::DrawingLibrary>(profiles_ / "drawings");
    fed_ = false;
    // Each test starts with the weak magnet, whatever an earlier one chose.
    QSettings().remove(QStringLiteral("Drawings/Magnet"));
  }

  void cleanup() {
    library_.reset();
    center_.reset();
    db_.reset();
  }

  // Each kind from the menu, placed by as many clicks as it has anchors; each anchor on the bar
  // under its click, and the object in the picture.
  void placeEachKindByClicking_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("kind");
    for (const ui::DrawingTool& t : ui::kDrawingTools)
      QTest::newRow(t.name) << QString::fromLatin1(t.text) << int(t.kind);
  }

  void placeEachKindByClicking() {
    QFETCH(QString, item);
    QFETCH(int, kind);
    auto window = Open();
    QVERIFY(window);
    QVERIFY(Choose(*window, "Magnet Off"));
    QVERIFY(Choose(*window, item.toLatin1().constData()));
    QVERIFY(window->Drawings()->Tool());
    QVERIFY2(window->Model().Record().barCount > 50, qPrintable(QString::number(window->Model().Record().barCount)));
    const QPoint clicks[3] = {{120, 150}, {260, 80}, {200, 200}};
    const int n = drawings::AnchorCount(DrawingKind(kind));
    for (int i = 0; i < n; ++i) {
      QVERIFY(Objects(*window).empty());
      QTest::mouseClick(Surface(*window), Qt::LeftButton, {}, clicks[i]);
    }
    const std::vector<Drawing> placed = Objects(*window);
    QCOMPARE(placed.size(), size_t(1));
    QCOMPARE(int(placed[0].kind), kind);
    QVERIFY(!window->Drawings()->Tool());
    for (int i = 0; i < n; ++i) {
      // The anchor's bar is the one drawn at the click's column (within half a bar).
      const std::optional<int> column = ColumnOfTime(*window, placed[0].anchors[i].time);
      QVERIFY2(column, "the anchor is not at a bar's time");
      QVERIFY(std::abs(*column - clicks[i].x()) <= window->Model().Record().zoom / 2 + 1);
      QVERIFY(std::abs(RowOf(*window, placed[0].anchors[i].price) - clicks[i].y()) <= 1.0);
    }
    if (DrawingKind(kind) != DrawingKind::Text) {
      QTRY_VERIFY(DrawnNear(*window, ColumnOf(*window, placed[0].anchors[0].time),
                            RowOf(*window, placed[0].anchors[0].price), 3));
    }
  }

  // A strong magnet puts the anchor on a bar's high; the retracement keeps its bars and prices on
  // M15 and after a zoom, drawn where those bars are.
  void aFibonacciStaysOnItsBarsAcrossPeriodAndZoom() {
    // A chart of M15 asks for that series before the ticks come, so both periods get bars.
    ui::ChartWindow quarter(Context(), "EURUSD", 15, nullptr, profiles_ / "quarter.chr");
    auto window = Open();
    QVERIFY(window);
    QVERIFY(Choose(*window, "Strong Magnet"));
    QVERIFY(Choose(*window, "Fibonacci Retracement"));
    QWidget* surface = Surface(*window);
    // A drag places it: press on one bar, let go on another.
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(150, 60));
    QTest::mouseMove(surface, QPoint(200, 100));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(300, 200));
    std::vector<Drawing> placed = Objects(*window);
    QCOMPARE(placed.size(), size_t(1));
    const Drawing fib = placed[0];
    for (int i = 0; i < 2; ++i) {
      const std::optional<core::Bar> bar = BarOfTime(*window, fib.anchors[i].time);
      QVERIFY(bar);
      const double p = fib.anchors[i].price;
      QVERIFY2(p == bar->high || p == bar->low || p == bar->open || p == bar->close, "the magnet missed the bar");
    }

    auto check = [&](const char* what) {
      const std::vector<Drawing> now = Objects(*window);
      QVERIFY2(now.size() == 1 && now[0] == fib, what);
      // The newest bars are in sight after the change: page back to the first anchor's bar.
      QVERIFY2(ColumnOfTime(*window, fib.anchors[0].time), what);
      for (int pages = 0; *ColumnOfTime(*window, fib.anchors[0].time) < window->Model().PriceArea().left; ++pages) {
        QVERIFY(pages < 20);
        QTest::keyClick(surface, Qt::Key_PageUp);
        Settle();
      }
      const std::optional<int> column = ColumnOfTime(*window, fib.anchors[0].time);
      QVERIFY2(column, what);
      QCOMPARE(ColumnOf(*window, fib.anchors[0].time), double(*column));
      // The 100 % level is drawn on the first anchor's row from its column on.
      QTRY_VERIFY2(DrawnNear(*window, *column + 2, RowOf(*window, fib.anchors[0].price)), what);
    };
    QVERIFY(test::ChooseFromPopup(window->findChild<QToolButton*>(QStringLiteral("periodButton")),
                                  QStringLiteral("15 Minutes (M15)")));
    QCOMPARE(window->Model().Record().period, 15);
    // M15 shows fewer hours: scroll back until the first anchor is in sight.
    check("on M15");
    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("zoomOutButton")), Qt::LeftButton);
    Settle();
    check("zoomed out");
  }

  // The magnet chosen from the menu is written to the settings and is the one the charts of the
  // next run start with: its item checked, and a line placed far from a bar put on the bar's price.
  void theMagnetIsKeptAcrossARestart() {
    {
      auto window = Open();
      QVERIFY(window);
      QCOMPARE(window->Drawings()->Magnet(), drawings::MagnetMode::Weak);
      QVERIFY(Choose(*window, "Strong Magnet"));
    }
    QSettings().sync();
    const QSettings onDisk(QSettings().fileName(), QSettings::IniFormat);
    QCOMPARE(onDisk.value(QStringLiteral("Drawings/Magnet")).toString(), QStringLiteral("strong"));

    auto window = Open("next.chr");
    QVERIFY(window);
    bool strongChecked = false;
    QVERIFY(test::ChooseFromPopup(window->findChild<QToolButton*>(QStringLiteral("drawingsButton")), QString(),
                                  [&](QMenu* menu) {
                                    const auto* item = menu->findChild<QAction*>(QStringLiteral("magnet2"));
                                    strongChecked = item && item->isChecked();
                                  }));
    QVERIFY(strongChecked);
    QVERIFY(Choose(*window, "Horizontal Line"));
    QTest::mouseClick(Surface(*window), Qt::LeftButton, {}, QPoint(200, 20));
    const std::vector<Drawing> placed = Objects(*window);
    QCOMPARE(placed.size(), size_t(1));
    const std::optional<core::Bar> bar = BarOfTime(*window, placed[0].anchors[0].time);
    QVERIFY(bar);
    const double p = placed[0].anchors[0].price;
    QVERIFY2(p == bar->high || p == bar->low || p == bar->open || p == bar->close, "the magnet was not kept");

    QVERIFY(Choose(*window, "Magnet Off"));
    QCOMPARE(ui::SavedMagnet(), drawings::MagnetMode::Off);
  }

  // Another chart of the symbol shows the object and follows its edits.
  void aSecondChartOfTheSymbolShowsTheSameObjects() {
    auto first = Open("one.chr");
    auto second = Open("two.chr");
    QVERIFY(first && second);
    QCOMPARE(first->Drawings()->Store(), second->Drawings()->Store());
    QVERIFY(Choose(*first, "Magnet Off"));
    QVERIFY(Choose(*first, "Horizontal Line"));
    QTest::mouseClick(Surface(*first), Qt::LeftButton, {}, QPoint(200, 120));
    QCOMPARE(Objects(*second).size(), size_t(1));
    const double price = Objects(*second)[0].anchors[0].price;
    QTRY_VERIFY(DrawnNear(*second, 100, RowOf(*second, price)));
    // Undo in the first chart takes it off the second too.
    first->activateWindow();
    QVERIFY(Choose(*first, "Undo"));
    QVERIFY(Objects(*second).empty());
    QTRY_VERIFY(!DrawnNear(*second, 100, RowOf(*second, price), 0));
  }

  // Dragging the body moves both anchors by one offset; dragging an anchor moves it alone; Delete
  // removes the object; Ctrl+Z and Ctrl+Y go back and forth through every step.
  void moveReshapeDeleteUndoRedo() {
    auto window = Open();
    QVERIFY(window);
    QWidget* surface = Surface(*window);
    QVERIFY(Choose(*window, "Magnet Off"));
    QVERIFY(Choose(*window, "Trend Line"));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 200));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(300, 100));
    const Drawing placed = Objects(*window).at(0);

    // The body's middle, dragged 40 right and 30 down.
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(surface, QPoint(220, 165));
    QTest::mouseMove(surface, QPoint(240, 180));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(240, 180));
    const Drawing moved = Objects(*window).at(0);
    const int64_t dt = moved.anchors[0].time - placed.anchors[0].time;
    const double dp = moved.anchors[0].price - placed.anchors[0].price;
    QVERIFY(dt > 0);
    QVERIFY(dp < 0);
    QCOMPARE(moved.anchors[1].time - placed.anchors[1].time, dt);
    QVERIFY(std::abs((moved.anchors[1].price - placed.anchors[1].price) - dp) < 1e-9);

    // The second anchor, dragged up; the first stays.
    const QPoint handle(int(ColumnOf(*window, moved.anchors[1].time)), int(RowOf(*window, moved.anchors[1].price)));
    QTest::mousePress(surface, Qt::LeftButton, {}, handle);
    QTest::mouseMove(surface, handle + QPoint(0, -20));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, handle + QPoint(0, -40));
    const Drawing reshaped = Objects(*window).at(0);
    QCOMPARE(reshaped.anchors[0], moved.anchors[0]);
    QVERIFY(reshaped.anchors[1].price > moved.anchors[1].price);

    QCOMPARE(window->Drawings()->Selected(), reshaped.id);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(surface, Qt::Key_Delete);
    QVERIFY(Objects(*window).empty());

    const std::vector<std::optional<Drawing>> back = {reshaped, moved, placed, std::nullopt};
    for (const auto& want : back) {
      QTest::keyClick(surface, Qt::Key_Z, Qt::ControlModifier);
      const std::vector<Drawing> now = Objects(*window);
      if (want) QVERIFY2(now.size() == 1 && now[0] == *want, qPrintable(QString::number(now.size())));
      else QVERIFY(now.empty());
    }
    QTest::keyClick(surface, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(Objects(*window).size() == 1 && Objects(*window)[0] == placed);
    QTest::keyClick(surface, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(Objects(*window)[0] == moved);
  }

  // A double click opens the properties: a new width and dashes are kept and undone as one edit.
  // Locked from the context menu, the line no longer moves or goes with Delete; hidden, it is
  // neither drawn nor hit until "Show Hidden Drawings".
  void propertiesLockAndHide() {
    auto window = Open();
    QVERIFY(window);
    QWidget* surface = Surface(*window);
    QVERIFY(Choose(*window, "Magnet Off"));
    QVERIFY(Choose(*window, "Horizontal Line"));
    const QPoint on(200, 140);
    QTest::mouseClick(surface, Qt::LeftButton, {}, on);
    const Drawing placed = Objects(*window).at(0);
    const int row = int(RowOf(*window, placed.anchors[0].price));
    const QPoint at(150, row);

    QTest::mouseDClick(surface, Qt::LeftButton, {}, at);
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = window->findChild<QDialog*>(QStringLiteral("drawingPropertiesDialog"))) &&
                dialog->isVisible());
    auto* width = dialog->findChild<QSpinBox*>(QStringLiteral("drawingWidth"));
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("3"));
    auto* style = dialog->findChild<QComboBox*>(QStringLiteral("drawingStyle"));
    style->setCurrentIndex(1);
    QTest::mouseClick(
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("drawingButtons"))->button(QDialogButtonBox::Ok),
        Qt::LeftButton);
    QTRY_VERIFY(!window->findChild<QDialog*>(QStringLiteral("drawingPropertiesDialog")));
    const Drawing styled = Objects(*window).at(0);
    QCOMPARE(styled.style.width, 3);
    QCOMPARE(styled.style.line, drawings::LineStyle::Dashed);
    QCOMPARE(styled.anchors, placed.anchors);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(surface, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Objects(*window).at(0), placed);
    QTest::keyClick(surface, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Objects(*window).at(0), styled);

    QVERIFY(test::ChooseFromContextMenu(surface, at, QStringLiteral("Lock")));
    QVERIFY(Objects(*window).at(0).style.locked);
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    QTest::mouseMove(surface, at + QPoint(0, 20));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at + QPoint(0, 30));
    QCOMPARE(Objects(*window).at(0).anchors, placed.anchors);
    QTest::keyClick(surface, Qt::Key_Delete);
    QCOMPARE(Objects(*window).size(), size_t(1));

    QVERIFY(test::ChooseFromContextMenu(surface, at, QStringLiteral("Hide")));
    QVERIFY(Objects(*window).at(0).style.hidden);
    // The dashed line's pixels along its row (a dash or a gap at any one column).
    auto drawnAlong = [&] {
      int n = 0;
      for (int x = 60; x < 260; ++x) n += DrawnNear(*window, x, row, 0);
      return n;
    };
    QTRY_COMPARE(drawnAlong(), 0);
    QTest::mouseDClick(surface, Qt::LeftButton, {}, at);  // nothing there to open
    QVERIFY(!window->findChild<QDialog*>(QStringLiteral("drawingPropertiesDialog")));
    // The chart's own double click turned its crosshair on at the line's row: move it away.
    QTest::mouseMove(surface, at + QPoint(0, 60));
    QVERIFY(Choose(*window, "Show Hidden Drawings"));
    QVERIFY(!Objects(*window).at(0).style.hidden);
    QTRY_VERIFY(drawnAlong() > 50);
  }

  // The objects are saved a moment after the edit, and a new terminal over the same folder (a new
  // library, a new window) shows them.
  void aRestartShowsTheObjects() {
    Drawing placed;
    {
      auto window = Open();
      QVERIFY(window);
      QVERIFY(Choose(*window, "Rectangle"));
      QTest::mouseClick(Surface(*window), Qt::LeftButton, {}, QPoint(150, 100));
      QTest::mouseClick(Surface(*window), Qt::LeftButton, {}, QPoint(250, 200));
      placed = Objects(*window).at(0);
      QTRY_VERIFY(!library_->Open("EURUSD").store->Unsaved());
    }
    QVERIFY(drawings::LoadDrawings(profiles_ / "drawings" / "EURUSD.drw", "EURUSD").Ok());
    library_ = std::make_shared<drawings::DrawingLibrary>(profiles_ / "drawings");
    auto again = Open();
    QVERIFY(again);
    QCOMPARE(Objects(*again), std::vector<Drawing>{placed});
    QTRY_VERIFY(DrawnNear(*again, ColumnOf(*again, placed.anchors[0].time), RowOf(*again, placed.anchors[0].price), 2));
  }

  // A damaged file: a journal line, a chart without drawings that still takes new ones.
  void aDamagedFileLeavesTheChartUsable() {
    std::filesystem::create_directories(profiles_ / "drawings");
    std::vector<uint8_t> bytes = drawings::DrawingsBytes(
        "EURUSD", {drawings::MakeDrawing(DrawingKind::HorizontalLine, {drawings::Anchor{kMonday, 1.2}})});
    bytes[drawings::drw_layout::kHeadSize + drawings::drw_layout::kKind] = 9;  // a kind we do not know
    QVERIFY(core::WriteFileAtomically(profiles_ / "drawings" / "EURUSD.drw", bytes));
    QStringList lines;
    core::Journal::Instance().SetTap([&](int, const std::string& text) { lines << QString::fromStdString(text); });
    auto window = Open();
    core::Journal::Instance().SetTap(nullptr);
    QVERIFY(window);
    QVERIFY(Objects(*window).empty());
    QVERIFY2(lines.filter(QStringLiteral("Drawings of EURUSD not read")).size() == 1, qPrintable(lines.join('\n')));
    QVERIFY(Choose(*window, "Vertical Line"));
    QTest::mouseClick(Surface(*window), Qt::LeftButton, {}, QPoint(200, 100));
    QCOMPARE(Objects(*window).size(), size_t(1));
  }

  // "Alert on Crossing" from the line's context menu: the alert fires once on the tick that
  // crosses, not again while the price stays over, and again on the way back; each firing goes
  // to the notifier once and is kept in linealerts.dat.
  void aLineAlertFiresOnceOnACrossingTick() {
    FakeSink* sink = new FakeSink;
    std::shared_ptr<int> sent = sink->sent;
    auto notifier = std::make_shared<ui::Notifier>(std::unique_ptr<ui::NotificationSink>(sink),
                                                   profiles_ / "notifications.dat", 0, 0);
    const auto file = profiles_ / "linealerts.dat";
    auto alerts =
        std::make_shared<ui::DrawingAlerts>(library_, *db_, *center_, notifier, file, profiles_ / "indalerts.dat");
    ui::TerminalContext context = Context();
    context.drawingAlerts = alerts;
    ui::ChartWindow window(context, "EURUSD", 60, nullptr, profiles_ / "chart.chr");
    window.resize(480, 360);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Feed();
    QCoreApplication::postEvent(&window, new ui::InternalEvent(core::NotifyHistoryData, 0));
    QTRY_VERIFY(window.Drawings()->Store());
    QVERIFY(Choose(window, "Magnet Off"));
    QVERIFY(Choose(window, "Horizontal Line"));
    QTest::mouseClick(Surface(window), Qt::LeftButton, {}, QPoint(200, 150));
    const Drawing line = Objects(window).at(0);
    QVERIFY(test::ChooseFromContextMenu(Surface(window), QPoint(120, 150), QStringLiteral("Alert on Crossing")));
    QCOMPARE(alerts->Alerts().size(), size_t(1));
    QTRY_VERIFY(drawings::LoadLineAlerts(file).Ok() && drawings::LoadLineAlerts(file).alerts.size() == 1);

    QSignalSpy fired(alerts.get(), &ui::DrawingAlerts::fired);
    const double at = line.anchors[0].price;
    const struct {
      double bid;
      bool fires;
    } ticks[] = {{at - 0.001, false}, {at - 0.0005, false}, {at, false},         {at + 0.0002, true},
                 {at + 0.001, false}, {at + 0.0001, false}, {at - 0.0003, true}, {at - 0.0004, false}};
    int64_t time = kMonday + 400 * 900;
    int firings = 0;
    for (const auto& t : ticks) {
      alerts->OnTick("EURUSD", time += 5, t.bid);
      firings += t.fires;
      QCOMPARE(fired.count(), firings);
    }
    QTRY_COMPARE(*sent, 2);

    // A new terminal reads the alert back and watches it without a chart.
    auto reread =
        std::make_shared<ui::DrawingAlerts>(library_, *db_, *center_, nullptr, file, profiles_ / "indalerts.dat");
    QSignalSpy loaded(reread.get(), &ui::DrawingAlerts::loaded);
    reread->Load();
    QTRY_COMPARE(loaded.count(), 1);
    QCOMPARE(reread->Alerts(), alerts->Alerts());

    // The line's menu now offers to take the alert off, and the file follows.
    QVERIFY(test::ChooseFromContextMenu(Surface(window), QPoint(120, 150), QStringLiteral("Remove Alert")));
    QVERIFY(alerts->Alerts().empty());
    QTRY_VERIFY(drawings::LoadLineAlerts(file).Ok() && drawings::LoadLineAlerts(file).alerts.empty());
  }

  // "RSI(14) crosses 70" chosen from a chart's Draw menu, then watched with the chart closed over a
  // replayed path of one tick a bar: it fires once per crossing, as many times as a textbook RSI
  // over the same bars crosses 70 after the alert was made, and each firing reaches the notifier once.
  void anIndicatorAlertFiresOncePerCrossingWithTheChartClosed() {
    FakeSink* sink = new FakeSink;
    std::shared_ptr<int> sent = sink->sent;
    auto notifier = std::make_shared<ui::Notifier>(std::unique_ptr<ui::NotificationSink>(sink),
                                                   profiles_ / "notifications.dat", 0, 0);
    const auto file = profiles_ / "indalerts.dat";
    auto alerts =
        std::make_shared<ui::DrawingAlerts>(library_, *db_, *center_, notifier, profiles_ / "lines.dat", file);
    ui::TerminalContext context = Context();
    context.drawingAlerts = alerts;
    {
      auto window = std::make_unique<ui::ChartWindow>(context, "EURUSD", 60, nullptr, profiles_ / "chart.chr");
      window->resize(480, 360);
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window.get()));
      Feed();
      QVERIFY(window->Model().AddPane(inds::MakeIndicatorKind("RSI")));
      window->OnCommand(ui::kCmdIndicatorsClosed);
      QTRY_VERIFY(window->Drawings()->Store());
      QVERIFY(Choose(*window, "Alert on Indicator Level..."));
      QDialog* dialog = nullptr;
      QTRY_VERIFY((dialog = window->findChild<QDialog*>(QStringLiteral("indicatorAlertDialog"))) &&
                  dialog->isVisible());
      auto* level = dialog->findChild<QLineEdit*>(QStringLiteral("indicatorAlertLevel"));
      QTest::keyClicks(level, QStringLiteral("70"));
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("indicatorAlertButtons"));
      QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
      QCOMPARE(alerts->IndicatorAlerts().size(), size_t(1));
      const drawings::IndicatorAlertDef def = alerts->IndicatorAlerts()[0];
      QCOMPARE(def.indicator, std::string("RSI"));
      QCOMPARE(def.level, 70.0);
      QCOMPARE(def.period, 60);
    }
    QTRY_VERIFY(drawings::LoadIndicatorAlerts(file).alerts == alerts->IndicatorAlerts());
    // The alert learns where the RSI stands on the bars so far.
    alerts->PricesMoved({"EURUSD"});
    history::SeriesSnapshot before;
    QVERIFY(center_->CopySeries("EURUSD", 60, before));
    const size_t watchedFrom = before.bars.size();

    QSignalSpy fired(alerts.get(), &ui::DrawingAlerts::fired);
    const std::vector<core::Bar> walk = inds::test::Walk(600, 99);
    const int64_t start = before.bars.back().time + 3600;
    for (size_t i = 0; i < walk.size(); ++i) {
      center_->AddTick({int32_t(start + int64_t(i) * 3600), "EURUSD", walk[i].close, walk[i].close + 0.0002});
      alerts->PricesMoved({"EURUSD"});
    }
    int firings = 0;
    for (const QList<QVariant>& call : fired) firings += int(call.at(0).toStringList().size());

    history::SeriesSnapshot after;
    QVERIFY(center_->CopySeries("EURUSD", 60, after));
    QCOMPARE(after.bars.size(), watchedFrom + walk.size());
    const inds::ref::Series rsi = inds::ref::RsiLine(after.bars, 14, 0);
    int want = 0;
    for (const drawings::Crossing& c :
         drawings::LevelCrossings(std::span<const double>(rsi).subspan(14), 70, drawings::CrossDirection::Either))
      want += size_t(c.index) + 14 >= watchedFrom;
    QVERIFY(want > 4);
    QCOMPARE(firings, want);
    QTRY_COMPARE(*sent, want);

    // A chart of the symbol lists the alert in its Draw menu, where it is removed.
    ui::ChartWindow again(context, "EURUSD", 60, nullptr, profiles_ / "chart.chr");
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(Choose(again, "Remove Alert: RSI(14) crosses 70"));
    QVERIFY(alerts->IndicatorAlerts().empty());
    QTRY_VERIFY(drawings::LoadIndicatorAlerts(file).Ok() && drawings::LoadIndicatorAlerts(file).alerts.empty());
  }

  // Every kind on a chart, selected last, in both schemes.
  void goldenDrawings_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("file");
    QTest::newRow("green on black") << 0 << QStringLiteral("chart-drawings-green-on-black.png");
    QTest::newRow("black on white") << 1 << QStringLiteral("chart-drawings-black-on-white.png");
  }

  void goldenDrawings() {
    QFETCH(int, scheme);
    QFETCH(QString, file);
    inds::ChartModel model(*center_, *db_);
    model.InitModel("GBPUSD", 60);
    std::vector<core::Bar> bars = test::SceneWalk(150);
    for (size_t i = 0; i < bars.size(); ++i) bars[i].time = kMonday + int32_t(i) * 3600;
    db_->ShowSymbol("GBPUSD");
    const auto job = center_->NextDownload(bars.back().time);
    QVERIFY(job && center_->FinishDownload(job->series, bars.data(), int(bars.size())));
    QVERIFY(model.SetChartType(1));
    model.ApplyColorScheme(scheme);
    model.Layout({0, 0, 400, 300}, true);
    model.Recalculate();
    model.ScrollTo(inds::ChartModel::kNewest);
    const std::vector<Drawing> all = test::EveryDrawingKind(bars);
    QImage image;
    ui::EnsureBackBuffer(image, QSize(400, 300), 1.0);
    {
      ui::QtCanvas canvas(image);
      model.PaintChart(canvas);
      model.WithChartRecord([&](const inds::ChartRecord& r) {
        drawings::PaintOptions options;
        options.selected = all.back().id;
        options.digits = r.digits;
        options.fontSize = r.fontSize;
        drawings::PaintDrawings(canvas, drawings::BarProjection(drawings::ViewOf(r)), all, options);
      });
    }
    const QString wrong = test::CheckGolden(image, file);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }
};

FW_UI_TEST_MAIN(ChartDrawingsTest)
#include "tst_ChartDrawings.moc"
