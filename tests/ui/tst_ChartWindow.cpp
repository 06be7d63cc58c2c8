// The chart window driven by clicks and keys: zoom limits, the period and chart-type drop-downs,
// the "Chart" menu's check marks and colour schemes, the scroll bar, the crosshair and separator
// drags with the mouse, "Loading..." / "Offline", candles and trade lines in the picture, the title,
// the Market Watch hooks, a golden of the whole chart, and a live chart against the demo server.
#include <cmath>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>

#include "GoldenImage.h"
#include "UiTestSupport.h"
#include "core/InstallFolder.h"
#include "core/Files.h"
#include "core/Notify.h"
#include "core/TimeStamp.h"
#include "core/ServerSettings.h"
#include "history/HistoryCenter.h"
#include "inds/ChartFont.h"
#include "inds/ChartModel.h"
#include "inds/ChartProfile.h"
#include "inds/ChartTrades.h"
#include "support/ChartScene.h"
#include "support/SymbolFixtures.h"
#include "trading/TradeTable.h"
#include "inds/IndicatorFactory.h"
#include "inds/PaneDraw.h"
#include "inds/RecordingCanvas.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/CMarketWatchView.h"
#include "ui/chart/ChartWindow.h"
#include "ui/base/FeedLine.h"
#include "ui/base/FrameGate.h"
#include "ui/base/Icons.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/QtCanvas.h"
#include "ui/widgets/StatusCommandBar.h"
#include "ui/base/UiFonts.h"
#include "ui/base/UiLink.h"

#ifdef FW_SERVER_PATH
#include "LiveTerminal.h"
#include "session/HistoryDownloadThread.h"
#include "session/SessionThread.h"
#endif

using namespace fw;

namespace {

constexpr int32_t kMonday = 1704067200;  // 2024-01-01 00:00 UTC

using test::ChooseFromPopup;

bool Checked(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a->isChecked();
  return false;
}

// Lets every posted event and paint happen.
void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

int CountColour(const QImage& image, const QRect& area, QRgb colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

// Whether the dashed line of a trade at `price` crosses the price pane of the window's last picture:
// a quarter of that row at least in the volumes colour.
bool TradeLineDrawn(ui::ChartWindow& chart, double price) {
  const inds::ChartRecord r = chart.Model().Record();
  const int32_t y = inds::OverlayScale(r).Y(price);
  if (y <= r.pricePane.top || y >= r.pricePane.bottom) return false;
  const QRgb volumes = ui::QtCanvas::Colour(chart.Model().Colors().values[inds::ChartColors::kVolumes]).rgb();
  const QRect row(r.pricePane.left, y, r.pricePane.right - r.pricePane.left, 1);
  return CountColour(chart.Picture(), row, volumes) > row.width() / 4;
}

// Whether `button` shows image `index` of the chart command bar strip.
bool ShowsImage(QToolButton* button, int index) {
  return button->toolButtonStyle() == Qt::ToolButtonIconOnly &&
         button->icon().pixmap(ui::kIconSize, ui::kIconSize).toImage() == ui::ChartBarImage(index).toImage();
}

// Turns the wheel over `widget` at `at` by `delta` eighths of a degree (120 a notch).
void Wheel(QWidget* widget, QPoint at, int delta, Qt::KeyboardModifiers modifiers = {}) {
  QWheelEvent e(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(widget, &e);
}

// The bar whose slot holds pixel column x of the chart.
int32_t BarAt(ui::ChartWindow& chart, int x) {
  const inds::ChartRecord r = chart.Model().Record();
  return r.firstVisible + (x - chart.Model().PriceArea().left) / r.zoom;
}

// How many white pixels the time axis row under the price area holds: the cursor's time tag
// (white on black) adds many.
int AxisWhite(ui::ChartWindow& chart) {
  const inds::PaneRect area = chart.Model().PriceArea();
  return CountColour(chart.Picture(), QRect(area.left, area.bottom + 4, area.right - area.left, 12), 0xFFFFFF);
}

}  // namespace

class ChartWindowTest : public QObject {
  Q_OBJECT

  int folder_ = 0;
  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<history::HistoryCenter> center_;
  std::filesystem::path profile_;
  std::atomic<int> state_{1};

  // A window on EURUSD H1 with `bars` hourly bars, shown and painted.
  std::unique_ptr<ui::ChartWindow> Open(int bars) {
    auto window = std::make_unique<ui::ChartWindow>(test::ContextOf(*db_, *center_), "EURUSD", 60, nullptr, profile_);
    window->resize(480, 360);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    Feed("EURUSD", bars);
    QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyHistoryData, 0));
    Settle();
    return window;
  }

  // A window on EURUSD H1 over the walk of `count` bars (open, high, low and close all differ).
  std::unique_ptr<ui::ChartWindow> OpenWalk(int count) {
    auto window = std::make_unique<ui::ChartWindow>(test::ContextOf(*db_, *center_), "EURUSD", 60, nullptr, profile_);
    window->resize(480, 360);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    std::vector<core::Bar> bars = test::SceneWalk(count);
    for (size_t i = 0; i < bars.size(); ++i) bars[i].time = kMonday + int32_t(i) * 3600;
    const auto job = center_->NextDownload(bars.back().time);
    if (!job || !center_->FinishDownload(job->series, bars.data(), int(bars.size()))) return nullptr;
    QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyHistoryData, 0));
    Settle();
    return window;
  }

  void Feed(const std::string& symbol, int count, int32_t from = kMonday) {
    for (int i = 0; i < count; ++i) {
      const double p = 1.2 + 0.0001 * (i % 40);
      center_->AddTick({from + i * 3600, symbol, p, p + 0.0002});
    }
  }

  template <class T>
  static T* Find(QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
  }

  // Market Watch over the fixture's three symbols (its charts read the fixture's history).
  bool ShowMarketWatch(ui::CMarketWatchView& view) {
    view.resize(300, 200);
    view.show();
    return QTest::qWaitForWindowExposed(&view) && QTest::qWaitFor([&] { return view.List()->RowCount() == 3; });
  }

 private slots:
  void initTestCase() {
    test::TestLink().connectionState = [this] { return session::ConnectionState(state_.load()); };
    inds::IndicatorFactory::Instance().Fill();
    QVERIFY(ui::RegisterTahoma());
  }

  void init() {
    state_ = 1;
    const auto profiles = core::ProfilesFolder() / std::to_string(++folder_);
    db_ = test::MakeDatabase(profiles);
    for (const char* name : {"EURUSD", "GBPUSD", "USDJPY"}) db_->ShowSymbol(name);
    std::filesystem::create_directories(profiles / "bases");
    center_ = std::make_unique<history::HistoryCenter>(*db_, profiles / "bases");
    profile_ = profiles / "default" / "chart.chr";
  }

  void cleanup() {
    center_.reset();
    db_.reset();
  }

  // The whole chart as the window paints it: candles with Moving Average, Alligator, Parabolic SAR
  // and Fractals over the prices, MACD and RSI panes, the time axis and the crosshair.
  void goldenChartModel_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("file");
    QTest::newRow("green on black") << 0 << QStringLiteral("chart-model-green-on-black.png");
    QTest::newRow("black on white") << 1 << QStringLiteral("chart-model-black-on-white.png");
  }

  void goldenChartModel() {
    QFETCH(int, scheme);
    QFETCH(QString, file);
    inds::ChartModel model(*center_, *db_);
    model.InitModel("EURUSD", 60);
    std::vector<core::Bar> bars = test::SceneWalk(150);
    for (size_t i = 0; i < bars.size(); ++i) bars[i].time = kMonday + int32_t(i) * 3600;
    const auto job = center_->NextDownload(bars.back().time);
    QVERIFY(job && center_->FinishDownload(job->series, bars.data(), int(bars.size())));
    for (const char* kind : {"Moving Average", "Alligator", "Parabolic SAR", "Fractals", "MACD", "RSI"})
      QVERIFY(model.AddPane(inds::MakeIndicatorKind(kind)));
    QVERIFY(model.SetChartType(1));
    model.ApplyColorScheme(scheme);
    model.Layout({0, 0, 400, 300}, true);
    model.Recalculate();
    model.ScrollTo(inds::ChartModel::kNewest);
    model.SetCursor(241, 90);
    QImage image;
    ui::EnsureBackBuffer(image, QSize(400, 300), 1.0);
    {
      ui::QtCanvas canvas(image);
      model.Paint(canvas);
    }
    QCOMPARE(model.Record().barCount, 150);
    const QString wrong = test::CheckGolden(image, file);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }

  // The time axis and the volume strip at three periods, in both schemes and at two device pixels
  // per point: hours with the date where a day begins (H1, M5), dates with the year where it
  // begins (D1), volumes under the candles, the last-price tag over the price labels.
  void goldenAxes_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("scheme");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("file");
    QTest::newRow("H1") << 60 << 8 << 0 << 1.0 << QStringLiteral("chart-h1-green-on-black.png");
    QTest::newRow("H1 black on white") << 60 << 8 << 1 << 1.0 << QStringLiteral("chart-h1-black-on-white.png");
    QTest::newRow("H1 scale 2") << 60 << 8 << 0 << 2.0 << QStringLiteral("chart-h1-green-on-black-x2.png");
    QTest::newRow("D1") << 1440 << 2 << 0 << 1.0 << QStringLiteral("chart-d1-green-on-black.png");
    QTest::newRow("D1 black on white") << 1440 << 2 << 1 << 1.0 << QStringLiteral("chart-d1-black-on-white.png");
    QTest::newRow("D1 scale 2") << 1440 << 2 << 1 << 2.0 << QStringLiteral("chart-d1-black-on-white-x2.png");
    QTest::newRow("M5") << 5 << 4 << 0 << 1.0 << QStringLiteral("chart-m5-green-on-black.png");
    QTest::newRow("M5 black on white") << 5 << 4 << 1 << 1.0 << QStringLiteral("chart-m5-black-on-white.png");
  }

  void goldenAxes() {
    QFETCH(int, period);
    QFETCH(int, zoom);
    QFETCH(int, scheme);
    QFETCH(double, ratio);
    QFETCH(QString, file);
    inds::ChartModel model(*center_, *db_);
    model.InitModel("EURUSD", period);
    std::vector<core::Bar> bars = test::SceneWalk(400);
    // Ending where the picture shows a new year (D1) or a new day (H1, M5).
    const int32_t from = period >= 1440 ? kMonday - 300 * 86400 : kMonday - 360 * period * 60;
    for (size_t i = 0; i < bars.size(); ++i) bars[i].time = from + int32_t(i) * period * 60;
    const auto job = center_->NextDownload(bars.back().time);
    QVERIFY(job && center_->FinishDownload(job->series, bars.data(), int(bars.size())));
    for (const char* kind : {"Moving Average", "RSI"}) QVERIFY(model.AddPane(inds::MakeIndicatorKind(kind)));
    QVERIFY(model.SetChartType(1));
    QVERIFY(model.SetZoom(zoom) || model.Record().zoom == zoom);
    model.ToggleFlag(inds::ChartModel::Flag::Volumes);
    model.ApplyColorScheme(scheme);
    model.Layout({0, 0, 400, 300}, true);
    model.Recalculate();
    model.ScrollTo(inds::ChartModel::kNewest);
    QImage image;
    ui::EnsureBackBuffer(image, QSize(400, 300), ratio);
    {
      ui::QtCanvas canvas(image);
      model.Paint(canvas);
    }
    const QString wrong = test::CheckGolden(image, file);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }

  // After each change the window paints only where its picture differs, and the picture equals
  // a whole paint of the model; a tick inside the price range repaints a narrow strip.
  void repaintsOnlyWhatChanged() {
    auto window = Open(300);
    QVERIFY(window);
    for (const char* kind : {"Moving Average", "Alligator", "Parabolic SAR", "Fractals", "MACD", "RSI"})
      QVERIFY(window->Model().AddPane(inds::MakeIndicatorKind(kind)));
    window->OnCommand(ui::kCmdIndicatorsClosed);
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    surface->repaint();
    const int32_t last = kMonday + 299 * 3600;
    auto wholePaint = [&] {
      QImage full;
      ui::EnsureBackBuffer(full, surface->size(), window->Picture().devicePixelRatio());
      ui::QtCanvas canvas(full);
      window->Model().Paint(canvas);
      return full;
    };
    auto tick = [&](double bid) {
      center_->AddTick({last + 60, "EURUSD", bid, bid + 0.0002});
      window->OnInternal(core::NotifyQuotes);
      surface->repaint();
    };
    const QRect client(QPoint(0, 0), surface->size());
    // Narrow: a strip; Layer: only the crosshair layer (its lines and texts); Whole: everything.
    enum Expect { Narrow, Layer, Whole };
    struct Step {
      const char* what;
      std::function<void()> act;
      Expect expect;
    };
    const Step steps[] = {
        {"tick inside the range", [&] { tick(1.2021); }, Narrow},
        {"another tick inside the range", [&] { tick(1.2019); }, Narrow},
        {"nothing changed", [&] { surface->repaint(); }, Narrow},
        {"tick above the range", [&] { tick(1.2500); }, Whole},
        {"a new bar",
         [&] {
           center_->AddTick({last + 3600, "EURUSD", 1.2010, 1.2012});
           window->OnInternal(core::NotifyQuotes);
           surface->repaint();
         },
         Whole},
        {"crosshair",
         [&] {
           QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(200, 40));
           surface->repaint();
         },
         Layer},
        {"tick under the crosshair", [&] { tick(1.2014); }, Narrow},
        {"released",
         [&] {
           QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(200, 40));
           surface->repaint();
         },
         Layer},
        {"black on white",
         [&] {
           window->OnCommand(ui::kCmdSchemeBlackOnWhite);
           surface->repaint();
         },
         Whole},
        {"tick in the other scheme", [&] { tick(1.2016); }, Narrow},
    };
    for (const Step& step : steps) {
      step.act();
      const QRegion area = window->LastPaintedArea();
      QVERIFY2(window->Picture() == wholePaint(), step.what);
      int64_t pixels = 0;
      for (const QRect& r : area) pixels += int64_t(r.width()) * r.height();
      const int64_t all = int64_t(client.width()) * client.height();
      if (step.expect == Narrow) QVERIFY2(pixels < all / 10, step.what);
      else if (step.expect == Layer) QVERIFY2(pixels > 0 && pixels < all / 3, step.what);
      else QVERIFY2(area == QRegion(client), step.what);
    }
  }

  void zoomStopsAtItsLimitsWithoutRepaint() {
    auto window = Open(300);
    QVERIFY(window);
    auto* in = Find<QToolButton>(window.get(), "zoomInButton");
    auto* out = Find<QToolButton>(window.get(), "zoomOutButton");
    QVERIFY(in && out);
    QCOMPARE(window->Model().Record().zoom, 4);
    const int32_t capacity = window->Model().Record().visibleCapacity;
    for (int32_t expected : {8, 16}) {
      const int paints = window->PaintCount();
      QTest::mouseClick(in, Qt::LeftButton);
      QCOMPARE(window->Model().Record().zoom, expected);
      QTRY_VERIFY(window->PaintCount() > paints);
    }
    QCOMPARE(window->Model().Record().visibleCapacity, capacity / 4);
    Settle();
    int paints = window->PaintCount();
    QTest::mouseClick(in, Qt::LeftButton);
    Settle();
    QCOMPARE(window->Model().Record().zoom, 16);
    QCOMPARE(window->PaintCount(), paints);

    for (int32_t expected : {8, 4, 2, 1}) {
      QTest::mouseClick(out, Qt::LeftButton);
      QCOMPARE(window->Model().Record().zoom, expected);
    }
    Settle();
    paints = window->PaintCount();
    QTest::mouseClick(out, Qt::LeftButton);
    Settle();
    QCOMPARE(window->Model().Record().zoom, 1);
    QCOMPARE(window->PaintCount(), paints);
  }

  // History arriving turns "Loading..." into candles: bodies 0.0010 tall, rising and falling in
  // turn, drawn in the bars colour inside the price pane.
  void candlesAppearWhenTheHistoryArrives() {
    auto window = std::make_unique<ui::ChartWindow>(test::ContextOf(*db_, *center_), "EURUSD", 60, nullptr, profile_);
    window->resize(480, 360);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(ChooseFromPopup(Find<QToolButton>(window.get(), "chartTypeButton"), QStringLiteral("Candlesticks")));
    Settle();
    const QRgb bars = ui::QtCanvas::Colour(window->Model().Colors().values[inds::ChartColors::kBars]).rgb();
    const int loading = CountColour(window->Picture(), window->Picture().rect(), bars);
    QVERIFY(loading > 0);  // "Loading..." in the bars colour

    for (int i = 0; i < 120; ++i) {
      const double open = 1.2 + 0.0002 * (i % 10);
      const double close = open + (i % 2 ? -0.001 : 0.001);
      center_->AddTick({kMonday + i * 3600, "EURUSD", open, open + 0.0002});
      center_->AddTick({kMonday + i * 3600 + 1800, "EURUSD", close, close + 0.0002});
    }
    QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyHistoryData, 0));
    QTRY_COMPARE(window->Model().Record().barCount, 120);
    QTRY_VERIFY(window->Model().Record().pricePane.HasArea());
    const inds::PaneRect pane = window->Model().Record().pricePane;
    const QRect inside(pane.left + 1, pane.top + 1, pane.right - pane.left - 2, pane.bottom - pane.top - 2);
    // Every visible candle spans about a fifth of the pane's height, three pixels wide at zoom 4.
    QTRY_VERIFY(CountColour(window->Picture(), inside, bars) > loading + 1000);
    // Candles stand upright: some column of the pane holds a long run of the bars colour.
    const QImage picture = window->Picture();
    int tallest = 0;
    for (int x = inside.left(); x <= inside.right(); ++x)
      tallest = std::max(tallest, CountColour(picture, QRect(x, inside.top(), 1, inside.height()), bars));
    QVERIFY(tallest > inside.height() / 8);
  }

  // A trade of the chart's symbol appears when the trades change, without waiting for a tick; one of
  // another symbol never does.
  void tradeLinesFollowTheTrades() {
    auto window = Open(50);
    QVERIFY(window);
    auto& table = trading::TradeTable::Instance();
    core::ServerSettings settings = core::SharedServerSettings::Instance().Get();
    settings.SetShowOnChart(1);
    core::SharedServerSettings::Instance().Set(settings);
    QTRY_VERIFY(window->Model().Record().pricePane.HasArea());
    QVERIFY(!TradeLineDrawn(*window, 1.2021));

    const core::TradeRecord other = test::MakeTrade(8, "GBPUSD", 0, 100, 1.2021);
    QVERIFY(table.SetTrades(&other, 1));
    int paints = window->PaintCount();
    QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyTrades, 0));
    QTRY_VERIFY(window->PaintCount() > paints);
    QVERIFY(!TradeLineDrawn(*window, 1.2021));

    const core::TradeRecord buy = test::MakeTrade(7, "EURUSD", 0, 100, 1.2021);
    QVERIFY(table.SetTrades(&buy, 1));
    paints = window->PaintCount();
    QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyTrades, 0));
    QTRY_VERIFY(window->PaintCount() > paints);
    QVERIFY(TradeLineDrawn(*window, 1.2021));

    table.SetTrades(nullptr, 0);
  }

  void periodAndChartTypeDropDowns() {
    auto window = Open(50);
    QVERIFY(window);
    auto* period = Find<QToolButton>(window.get(), "periodButton");
    auto* type = Find<QToolButton>(window.get(), "chartTypeButton");
    QVERIFY(period && type);
    QCOMPARE(period->text(), QStringLiteral("H1"));
    QVERIFY(ShowsImage(period, 11));
    QVERIFY(ShowsImage(type, 4));
    QVERIFY(!ShowsImage(period, 8));

    // The chart's own period: checked in the menu, and choosing it does nothing.
    bool h1Checked = false;
    Settle();
    int paints = window->PaintCount();
    QVERIFY(ChooseFromPopup(period, QStringLiteral("1 Hour (H1)"),
                            [&](QMenu* m) { h1Checked = Checked(m, QStringLiteral("1 Hour (H1)")); }));
    QVERIFY(h1Checked);
    Settle();
    QCOMPARE(window->PaintCount(), paints);
    QCOMPARE(window->Model().Record().period, 60);

    QVERIFY(ChooseFromPopup(period, QStringLiteral("5 Minutes (M5)")));
    QCOMPARE(window->Model().Record().period, 5);
    QCOMPARE(period->text(), QStringLiteral("M5"));
    QCOMPARE(window->windowTitle(),
             QStringLiteral("EURUSD,M5 - %1").arg(core::SharedServerSettings::Instance().Get().Account()));
    QVERIFY(ShowsImage(period, 8));
    QTRY_VERIFY(window->PaintCount() > paints);

    bool barsChecked = false;
    QVERIFY(ChooseFromPopup(type, QStringLiteral("Candlesticks"),
                            [&](QMenu* m) { barsChecked = Checked(m, QStringLiteral("Bar Chart")); }));
    QVERIFY(barsChecked);
    QCOMPARE(window->Model().Record().chartType, 1);
    QVERIFY(ShowsImage(type, 5));
    QCOMPARE(type->text(), QStringLiteral("Candles"));
    Settle();
    paints = window->PaintCount();
    QVERIFY(ChooseFromPopup(type, QStringLiteral("Candlesticks")));
    Settle();
    QCOMPARE(window->PaintCount(), paints);
  }

  // The symbol drop-down lists Market Watch with the chart's symbol checked; another entry
  // switches the symbol and keeps period and zoom.
  void symbolDropDownSwitchesTheSymbol() {
    auto window = Open(20);
    QVERIFY(window);
    auto* button = Find<QToolButton>(window.get(), "symbolButton");
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("EURUSD"));
    QTest::mouseClick(Find<QToolButton>(window.get(), "zoomOutButton"), Qt::LeftButton);
    QStringList items;
    QStringList checked;
    QVERIFY(ChooseFromPopup(button, QStringLiteral("USDJPY"), [&](QMenu* m) {
      for (QAction* a : m->actions()) {
        items << a->text();
        if (a->isChecked()) checked << a->text();
      }
    }));
    QCOMPARE(items, (QStringList{"EURUSD", "GBPUSD", "USDJPY"}));
    QCOMPARE(checked, QStringList{"EURUSD"});
    QCOMPARE(window->Model().Symbol(), std::string("USDJPY"));
    QCOMPARE(window->Model().Record().digits, 2);
    QCOMPARE(window->Model().Record().period, 60);
    QCOMPARE(window->Model().Record().zoom, 2);
    QCOMPARE(button->text(), QStringLiteral("USDJPY"));
  }

  void chartMenuChecksAndSchemes() {
    auto window = Open(50);
    QVERIFY(window);
    auto* menuButton = Find<QToolButton>(window.get(), "chartMenuButton");
    QVERIFY(menuButton);
    QCOMPARE(menuButton->text(), QStringLiteral("Chart"));

    QStringList items;
    QMap<QString, bool> checks;
    auto look = [&](QMenu* m) {
      items.clear();
      for (QAction* a : m->actions())
        if (!a->isSeparator()) items << a->text(), checks[a->text()] = a->isChecked();
    };
    QVERIFY(ChooseFromPopup(menuButton, QStringLiteral("Grid"), look));
    for (const char* item :
         {"Indicators...", "Bar Chart", "Candlesticks", "Line Chart", "Periodicity", "Zoom In", "Zoom Out", "Grid",
          "Volumes", "Auto Scroll", "Chart Shift", "Show Days", "Green On Black", "Black On White", "Refresh Chart"})
      QVERIFY2(items.contains(QString::fromLatin1(item)), item);
    // Defaults: Grid and Auto Scroll on, green on black, bar chart.
    QVERIFY(checks["Grid"] && checks["Auto Scroll"] && checks["Green On Black"] && checks["Bar Chart"]);
    QVERIFY(!checks["Volumes"] && !checks["Chart Shift"] && !checks["Show Days"] && !checks["Black On White"]);
    QCOMPARE(window->Model().Record().grid, 0);  // the click toggled it

    for (const char* item : {"Volumes", "Show Days", "Auto Scroll", "Black On White"})
      QVERIFY(ChooseFromPopup(menuButton, QString::fromLatin1(item)));
    QVERIFY(ChooseFromPopup(menuButton, QString(), look));
    QVERIFY(!checks["Grid"] && checks["Volumes"] && checks["Show Days"] && !checks["Auto Scroll"]);
    QVERIFY(checks["Black On White"] && !checks["Green On Black"]);

    // The picture follows the scheme: a white background.
    QTRY_VERIFY(!window->Picture().isNull() && (window->Picture().pixel(5, 5) & 0xFFFFFF) == 0xFFFFFF);
    QVERIFY(ChooseFromPopup(menuButton, QStringLiteral("Green On Black")));
    QTRY_COMPARE(window->Picture().pixel(5, 5) & 0xFFFFFF, 0x000000u);
  }

  void scrollBarFollowsTheModel() {
    auto window = Open(1000);
    QVERIFY(window);
    auto* bar = Find<QScrollBar>(window.get(), "chartScrollBar");
    QVERIFY(bar);
    const inds::ChartRecord r = window->Model().Record();
    QCOMPARE(r.barCount, 1000);
    QVERIFY(r.visibleCapacity > 0);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 1000 - r.visibleCapacity + 1);  // the thumb's last position
    QCOMPARE(bar->pageStep(), r.visibleCapacity);
    QCOMPARE(bar->value(), 1000 - r.visibleCapacity);

    const int newest = bar->value();
    auto click = [bar](QStyle::SubControl part) {
      QStyleOptionSlider option;
      option.initFrom(bar);
      option.orientation = Qt::Horizontal;
      option.minimum = bar->minimum();
      option.maximum = bar->maximum();
      option.sliderPosition = option.sliderValue = bar->value();
      option.pageStep = bar->pageStep();
      option.singleStep = bar->singleStep();
      const QRect area = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
      QTest::mouseClick(bar, Qt::LeftButton, {}, area.center());
    };
    click(QStyle::SC_ScrollBarSubLine);
    QCOMPARE(window->Model().Record().firstVisible, newest - 1);
    click(QStyle::SC_ScrollBarSubPage);
    QCOMPARE(window->Model().Record().firstVisible, newest - 1 - r.visibleCapacity);
    QCOMPARE(bar->value(), newest - 1 - r.visibleCapacity);
    // Past the newest position the model holds the bar back.
    click(QStyle::SC_ScrollBarAddPage);
    click(QStyle::SC_ScrollBarAddPage);
    QCOMPARE(window->Model().Record().firstVisible, newest);
    QCOMPARE(bar->value(), newest);
    click(QStyle::SC_ScrollBarAddLine);
    QCOMPARE(window->Model().Record().firstVisible, newest);
    QCOMPARE(bar->value(), newest);

    QVERIFY(ChooseFromPopup(Find<QToolButton>(window.get(), "chartMenuButton"), QStringLiteral("Chart Shift")));
    QCOMPARE(window->Model().Record().firstVisible, newest + r.visibleCapacity / 5);
    QCOMPARE(bar->value(), bar->maximum());  // the thumb stops at its end
  }

  void crosshairAndSeparatorDragWithTheMouse() {
    auto window = Open(300);
    QVERIFY(window);
    QVERIFY(window->Model().AddPane(inds::MakeIndicatorKind("RSI")));
    window->OnCommand(ui::kCmdIndicatorsClosed);  // what the Indicators dialog sends when it closes
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    QVERIFY(surface);
    Settle();
    const inds::PaneRect area = window->Model().PriceArea();
    const QRect axis(area.left, area.bottom + 4, area.right - area.left, 12);
    const QRgb white = 0xFFFFFF;
    const int before = CountColour(window->Picture(), axis, white);

    // Pressed: the cursor's time tag appears under the price area (white on black).
    const QPoint at(area.left + 200, 30);
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    QTRY_VERIFY(CountColour(window->Picture(), axis, white) > before + 40);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
    QTRY_COMPARE(CountColour(window->Picture(), axis, white), before);

    inds::Indicator* rsi = window->Model().PaneAt(1);
    const inds::PaneRect pane = rsi->Rect();
    const QPoint grip(100, pane.top - 1);
    QTest::mousePress(surface, Qt::LeftButton, {}, grip);
    QTest::mouseMove(surface, grip - QPoint(0, 10));
    QTRY_VERIFY(window->Model().Dragging());
    QCOMPARE(window->Model().DragY(), grip.y() - 10);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, grip - QPoint(0, 10));
    QVERIFY(!window->Model().Dragging());
    QCOMPARE(rsi->Rect().bottom - rsi->Rect().top, pane.bottom - pane.top + 10);
  }

  // While the session is not connected the chart says so over its prices, in the words of Market
  // Watch's line ("Disconnected — why, since when"), and draws the prices grey; connected again,
  // both go.
  void disconnectedChartGreysItsPricesAndSaysWhy() {
    session::SessionStatus status;
    status.state = session::ConnectionState::Connected;
    status.loginCode = 0;
    status.since = kMonday;
    ui::TerminalContext context = test::ContextOf(*db_, *center_);
    context.link.status = [&status] { return status; };
    context.link.connectionState = [&status] { return status.state; };
    auto window = std::make_unique<ui::ChartWindow>(context, "EURUSD", 60, nullptr, profile_);
    window->resize(480, 360);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Feed("EURUSD", 300);
    QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyHistoryData, 0));
    Settle();
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    surface->repaint();
    QVERIFY(window->Model().FeedLine().empty());
    const inds::PaneRect pane = window->Model().Record().pricePane;
    const QRect prices(pane.left + 1, pane.top + 1, pane.right - pane.left - 1, pane.bottom - pane.top - 1);
    const QRect tag(pane.right + 1, pane.top, surface->width() - pane.right - 1, pane.bottom - pane.top);
    const int green = CountColour(window->Picture(), prices, 0x00FF00);
    QVERIFY(green > 300);
    QCOMPARE(CountColour(window->Picture(), prices, 0x808080), 0);

    const struct {
      session::ConnectionState state;
      int32_t loginCode;
      bool connectFailed;
    } downs[] = {{session::ConnectionState::Waiting, 0, false},
                 {session::ConnectionState::Failed, -1, true},
                 {session::ConnectionState::InvalidLogin, 64, false}};
    for (const auto& down : downs) {
      status.state = down.state;
      status.loginCode = down.loginCode;
      status.connectFailed = down.connectFailed;
      const QString line = ui::FeedLineText(status);
      QCOMPARE(line, ui::CMarketWatchView::FeedLineText(status));
      QVERIFY(line.startsWith(QStringLiteral("Disconnected \u2014 ")));
      QVERIFY(line.endsWith(QStringLiteral(", since ") +
                            QDateTime::fromSecsSinceEpoch(kMonday).toString(QStringLiteral("HH:mm:ss"))));
      // The window finds out by itself, as Market Watch does.
      QTRY_COMPARE(QString::fromStdString(window->Model().FeedLine()), line);
      inds::test::RecordingCanvas probe;
      window->SetPaintProbe(&probe);
      surface->repaint();
      window->SetPaintProbe(nullptr);
      QVERIFY2(probe.FindText(" " + line.toStdString() + " "), qPrintable(line));
      QCOMPARE(CountColour(window->Picture(), prices, 0x00FF00), 0);
      QVERIFY(CountColour(window->Picture(), prices, 0x808080) > green / 2);
      QVERIFY(CountColour(window->Picture(), tag, 0x808080) > 20);  // the last price's tag
    }
    status.state = session::ConnectionState::Connected;
    QTRY_VERIFY(window->Model().FeedLine().empty());
    surface->repaint();
    QCOMPARE(CountColour(window->Picture(), prices, 0x00FF00), green);
  }

  // "Font Size" in the Chart menu sets this chart's font and the next charts' (kept in
  // chartfont.dat beside the profile); "Screen's Size" follows the layout again.
  void fontSizeIsASettingKeptForTheNextCharts() {
    auto window = Open(300);
    QVERIFY(window);
    const auto file = profile_.parent_path().parent_path() / "chartfont.dat";
    // Opens the Chart menu, then its Font Size submenu, and clicks `item` there (none: only
    // reads the check marks).
    auto fonts = [&](ui::ChartWindow& chart, const QString& item) {
      QString checked;
      const bool opened = ChooseFromPopup(Find<QToolButton>(&chart, "chartMenuButton"), QString(), [&](QMenu* menu) {
        auto* sub = menu->findChild<QMenu*>(QStringLiteral("fontSizeMenu"));
        if (!sub) return;
        sub->popup(menu->mapToGlobal(menu->actionGeometry(sub->menuAction()).topRight()));
        if (!QTest::qWaitForWindowExposed(sub)) return;
        for (QAction* a : sub->actions()) {
          if (a->isChecked()) checked = a->text();
          if (a->text() == item) QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(a).center());
        }
        sub->close();
      });
      return opened ? checked : QStringLiteral("(no menu)");
    };
    QCOMPARE(fonts(*window, QString()), QStringLiteral("Screen's Size"));
    QCOMPARE(window->Model().Record().fontSize, 70);
    fonts(*window, QStringLiteral("11 Points"));
    QCOMPARE(window->Model().Record().fontSize, 110);
    QCOMPARE(Find<QWidget>(window.get(), "chartSurface")->width() - window->Model().PriceArea().right, 40 * 110 / 70);
    QVERIFY(window->Model().NewestVisible());
    QCOMPARE(fonts(*window, QString()), QStringLiteral("11 Points"));
    QTRY_COMPARE(inds::LoadChartFontSize(file), 110);

    {
      // The next chart, in either layout, opens with the chosen size.
      ui::TerminalContext context = test::ContextOf(*db_, *center_);
      context.layout = ui::FrameLayout::Desktop;
      ui::ChartWindow next(context, "GBPUSD", 60, nullptr, profile_);
      QCOMPARE(next.Model().Record().fontSize, 110);
      fonts(next, QStringLiteral("Screen's Size"));
      QCOMPARE(next.Model().Record().fontSize, 90);
    }
    QTRY_COMPARE(std::filesystem::file_size(file), std::uintmax_t(12));
    QTRY_COMPARE(inds::LoadChartFontSize(file), inds::kScreenChartFont);
  }

  // A window made wider keeps the newest bar at its right edge while it was in sight, so the new
  // room fills with older bars; a user reading older bars keeps them where they are.
  void aWiderWindowFillsWithBars() {
    auto window = Open(2000);
    QVERIFY(window);
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    QVERIFY(window->Model().NewestVisible());
    window->resize(900, 400);
    QTRY_COMPARE(surface->width(), 900);
    Settle();
    inds::ChartRecord r = window->Model().Record();
    QVERIFY(r.visibleCapacity > 200);
    QCOMPARE(r.firstVisible, r.barCount - r.visibleCapacity);

    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::keyClick(surface, Qt::Key_Home);
    QCOMPARE(window->Model().Record().firstVisible, 0);
    window->resize(1100, 400);
    QTRY_COMPARE(surface->width(), 1100);
    Settle();
    QCOMPARE(window->Model().Record().firstVisible, 0);
    QVERIFY(!window->Model().NewestVisible());
  }

  // The chart's texts are the handheld's 7 points in the compact layout and 9 in the desktop one,
  // with the axes made wider for them.
  void chartFontFollowsTheLayout() {
    for (ui::FrameLayout layout : {ui::FrameLayout::Compact, ui::FrameLayout::Desktop}) {
      ui::TerminalContext context = test::ContextOf(*db_, *center_);
      context.layout = layout;
      ui::ChartWindow window(context, "EURUSD", 60, nullptr, profile_);
      window.resize(480, 360);
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      const bool desktop = layout == ui::FrameLayout::Desktop;
      QCOMPARE(window.Model().Record().fontSize, desktop ? 90 : 70);
      auto* surface = Find<QWidget>(&window, "chartSurface");
      QCOMPARE(surface->width() - window.Model().PriceArea().right, desktop ? 51 : 40);
    }
  }

  // Dragging the price axis scales the prices around the middle of the range: 100 pixels down
  // double the range, 100 up halve it. The range then stays while prices move out of it, until a
  // double-click on the axis scales automatically again.
  void priceAxisDragScalesPrices_data() {
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("factor");
    QTest::newRow("down") << 100 << 2.0;
    QTest::newRow("up") << -100 << 0.5;
    QTest::newRow("down a little") << 25 << std::pow(2.0, 0.25);
  }

  void priceAxisDragScalesPrices() {
    QFETCH(int, dy);
    QFETCH(double, factor);
    auto window = Open(300);
    QVERIFY(window);
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    surface->repaint();
    const inds::ChartRecord before = window->Model().Record();
    const double span = before.priceTop - before.priceBottom;
    const double middle = (before.priceTop + before.priceBottom) / 2;
    QVERIFY(span > 0);
    QVERIFY(window->Model().AutoScale());
    const QPoint grip(before.pricePane.right + 15, (before.pricePane.top + before.pricePane.bottom) / 2);
    // A press on the prices scrolls, on the axis it scales.
    QVERIFY(!window->Model().OnPriceAxis(before.pricePane.right - 15, grip.y()));
    QVERIFY(window->Model().OnPriceAxis(grip.x(), grip.y()));

    QTest::mousePress(surface, Qt::LeftButton, {}, grip);
    QTest::mouseMove(surface, grip + QPoint(0, dy / 2));
    QTest::mouseMove(surface, grip + QPoint(3, dy));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, grip + QPoint(3, dy));
    surface->repaint();
    const inds::ChartRecord scaled = window->Model().Record();
    QVERIFY(!window->Model().AutoScale());
    QCOMPARE(scaled.firstVisible, before.firstVisible);  // no scroll
    QVERIFY(std::abs((scaled.priceTop - scaled.priceBottom) / span - factor) < 1e-9);
    QVERIFY(std::abs((scaled.priceTop + scaled.priceBottom) / 2 - middle) < 1e-9);

    // A new bar far above the prices: the range stays as the user set it.
    center_->AddTick({kMonday + 300 * 3600, "EURUSD", 1.2500, 1.2502});
    window->OnInternal(core::NotifyQuotes);
    surface->repaint();
    QCOMPARE(window->Model().Record().barCount, 301);
    QCOMPARE(window->Model().Record().priceTop, scaled.priceTop);
    QCOMPARE(window->Model().Record().priceBottom, scaled.priceBottom);

    // A double-click on the prices does not reset; one on the axis does.
    QTest::mouseDClick(surface, Qt::LeftButton, {}, QPoint(grip.x() - 60, grip.y()));
    QVERIFY(!window->Model().AutoScale());
    QTest::mouseDClick(surface, Qt::LeftButton, {}, grip);
    QVERIFY(window->Model().AutoScale());
    surface->repaint();
    QVERIFY(window->Model().Record().priceTop > 1.25);
    QCOMPARE(window->Model().CurrentGesture(), inds::ChartModel::Gesture::None);
  }

  // A left drag scrolls with the bars under the pointer: 50 pixels move the first visible bar by
  // 50 / zoom, to older bars when dragged to the right. A press held still shows the crosshair,
  // one that moves takes it away.
  void dragScrollsWithTheBars_data() {
    QTest::addColumn<int>("zoomClicks");  // + zoom in, - zoom out
    QTest::addColumn<int>("zoom");
    QTest::newRow("zoom 4") << 0 << 4;
    QTest::newRow("zoom 2") << -1 << 2;
    QTest::newRow("zoom 8") << 1 << 8;
    QTest::newRow("zoom 16") << 2 << 16;
  }

  void dragScrollsWithTheBars() {
    QFETCH(int, zoomClicks);
    QFETCH(int, zoom);
    auto window = Open(1000);
    QVERIFY(window);
    auto* button = Find<QToolButton>(window.get(), zoomClicks > 0 ? "zoomInButton" : "zoomOutButton");
    for (int i = 0; i < std::abs(zoomClicks); ++i) QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(window->Model().Record().zoom, zoom);
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    Settle();
    const int plain = AxisWhite(*window);
    const int32_t newest = window->Model().Record().firstVisible;
    QVERIFY(newest > 100);

    const QPoint from(200, 60);
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    QTest::mouseMove(surface, from + QPoint(2, 1));  // held: the crosshair
    QTRY_VERIFY(AxisWhite(*window) > plain + 40);
    QCOMPARE(window->Model().Record().firstVisible, newest);
    QTest::mouseMove(surface, from + QPoint(50, 3));
    QCOMPARE(window->Model().Record().firstVisible, newest - 50 / zoom);
    QTRY_COMPARE(AxisWhite(*window), plain);  // a drag shows no crosshair
    QTest::mouseMove(surface, from + QPoint(-30, 3));
    QCOMPARE(window->Model().Record().firstVisible, std::min(newest + 30 / zoom, newest));
    QTest::mouseMove(surface, from + QPoint(120, 0));
    QCOMPARE(window->Model().Record().firstVisible, newest - 120 / zoom);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, from + QPoint(120, 0));
    QCOMPARE(window->Model().Record().firstVisible, newest - 120 / zoom);
    QTRY_COMPARE(Find<QScrollBar>(window.get(), "chartScrollBar")->value(), newest - 120 / zoom);
    QTRY_COMPARE(AxisWhite(*window), plain);
  }

  // The wheel zooms with the bar under the pointer staying under it; with Ctrl it scrolls.
  void wheelZoomsAroundThePointer() {
    auto window = Open(2000);
    QVERIFY(window);
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    QVERIFY(window->Model().ScrollTo(900) == 900);  // the middle of the history: room both ways
    struct Turn {
      int x;
      int delta;
      int zoom;
    };
    for (const Turn& turn : {Turn{150, 120, 8}, Turn{150, 120, 16}, Turn{300, -240, 4}, Turn{40, -120, 2},
                             Turn{40, -120, 1}, Turn{100, 360, 8}}) {
      const int32_t bar = BarAt(*window, turn.x);
      Wheel(surface, QPoint(turn.x, 80), turn.delta);
      QCOMPARE(window->Model().Record().zoom, turn.zoom);
      QCOMPARE(BarAt(*window, turn.x), bar);
    }
    // Half a notch does nothing yet; the second half completes it.
    const int32_t bar = BarAt(*window, 200);
    Wheel(surface, QPoint(200, 80), 60);
    QCOMPARE(window->Model().Record().zoom, 8);
    Wheel(surface, QPoint(200, 80), 60);
    QCOMPARE(window->Model().Record().zoom, 16);
    QCOMPARE(BarAt(*window, 200), bar);

    const inds::ChartRecord r = window->Model().Record();
    const int32_t step = std::max(r.visibleCapacity / 10, 1);
    Wheel(surface, QPoint(200, 80), 120, Qt::ControlModifier);
    QCOMPARE(window->Model().Record().firstVisible, r.firstVisible - step);
    Wheel(surface, QPoint(200, 80), -240, Qt::ControlModifier);
    QCOMPARE(window->Model().Record().firstVisible, r.firstVisible + step);
    QCOMPARE(window->Model().Record().zoom, 16);
  }

  // A click gives the chart the keyboard; the keys scroll and zoom.
  void keysScrollAndZoom() {
    auto window = Open(1000);
    QVERIFY(window);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    auto* bar = Find<QScrollBar>(window.get(), "chartScrollBar");
    bar->setFocus();
    QVERIFY(!surface->hasFocus());
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_VERIFY(surface->hasFocus());

    const int32_t capacity = window->Model().Record().visibleCapacity;
    const int32_t newest = 1000 - capacity;
    QCOMPARE(window->Model().Record().firstVisible, newest);
    struct Press {
      Qt::Key key;
      int32_t first;
      int32_t zoom;
    };
    const Press presses[] = {
        {Qt::Key_Left, newest - 1, 4},
        {Qt::Key_Left, newest - 2, 4},
        {Qt::Key_Right, newest - 1, 4},
        {Qt::Key_PageUp, newest - 1 - capacity, 4},
        {Qt::Key_PageDown, newest - 1, 4},
        {Qt::Key_PageDown, newest, 4},  // no further than the newest
        {Qt::Key_Home, 0, 4},
        {Qt::Key_Left, 0, 4},
        {Qt::Key_End, newest, 4},
        {Qt::Key_Right, newest, 4},
        {Qt::Key_Plus, 1000 - capacity / 2, 8},
        {Qt::Key_Minus, newest, 4},
        {Qt::Key_Minus, 1000 - capacity * 2, 2},
    };
    for (const Press& p : presses) {
      QTest::keyClick(surface, p.key);
      QCOMPARE(window->Model().Record().zoom, p.zoom);
      QCOMPARE(window->Model().Record().firstVisible, p.first);
      QCOMPARE(bar->value(), p.first);
    }
  }

  // A tick moves the view to the newest bar only while that bar is in sight.
  void aTickFollowsTheNewestBarOnlyWhileItIsVisible() {
    auto window = Open(300);
    QVERIFY(window);
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    const int32_t capacity = window->Model().Record().visibleCapacity;
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::keyClick(surface, Qt::Key_Home);
    QCOMPARE(window->Model().Record().firstVisible, 0);
    int32_t time = kMonday + 300 * 3600;
    auto newBar = [&] {
      center_->AddTick({time, "EURUSD", 1.21, 1.2102});
      time += 3600;
      QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyQuotes, 0));
      Settle();
    };
    newBar();
    QCOMPARE(window->Model().Record().barCount, 301);
    QCOMPARE(window->Model().Record().firstVisible, 0);
    QTest::keyClick(surface, Qt::Key_End);
    QCOMPARE(window->Model().Record().firstVisible, 301 - capacity);
    newBar();
    QCOMPARE(window->Model().Record().barCount, 302);
    QCOMPARE(window->Model().Record().firstVisible, 302 - capacity);
  }

  // Crosshair mode: Ctrl+F, the middle button, the menu item and the toolbar button switch it;
  // Escape leaves it. In it the crosshair follows the pointer without a button.
  void crosshairModeFollowsThePointer() {
    auto window = Open(300);
    QVERIFY(window);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    auto* action = Find<QAction>(window.get(), "crosshairAction");
    QVERIFY(action);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    Settle();
    const int plain = AxisWhite(*window);
    QTest::mouseMove(surface, QPoint(150, 60));
    Settle();
    QCOMPARE(AxisWhite(*window), plain);  // no button, no crosshair

    QTest::keyClick(surface, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(window->Model().CrosshairMode());
    QVERIFY(action->isChecked());
    QTest::mouseMove(surface, QPoint(160, 70));
    QTRY_VERIFY(AxisWhite(*window) > plain + 40);
    QCOMPARE(window->Model().CursorBar(), BarAt(*window, 160));
    QTest::mouseMove(surface, QPoint(260, 90));
    QTRY_COMPARE(window->Model().CursorBar(), BarAt(*window, 260));
    QTest::keyClick(surface, Qt::Key_Escape);
    QVERIFY(!window->Model().CrosshairMode());
    QTRY_COMPARE(AxisWhite(*window), plain);

    QTest::mouseClick(surface, Qt::MiddleButton, {}, QPoint(200, 50));
    QVERIFY(window->Model().CrosshairMode());
    QTRY_VERIFY(AxisWhite(*window) > plain + 40);
    QTest::mouseClick(surface, Qt::MiddleButton, {}, QPoint(200, 50));
    QVERIFY(!window->Model().CrosshairMode());

    QVERIFY(ChooseFromPopup(Find<QToolButton>(window.get(), "chartMenuButton"), QStringLiteral("Crosshair")));
    QVERIFY(window->Model().CrosshairMode());
    QTest::mouseClick(Find<QToolButton>(window.get(), "crosshairButton"), Qt::LeftButton);
    QVERIFY(!window->Model().CrosshairMode());
  }

  // In crosshair mode a pointer move repaints only the crosshair layer: the model's chart pass
  // does not run, not one candle is drawn, and the picture still equals a whole paint.
  void aPointerMoveRepaintsNoCandle() {
    auto window = OpenWalk(300);
    QVERIFY(window);
    QVERIFY(ChooseFromPopup(Find<QToolButton>(window.get(), "chartTypeButton"), QStringLiteral("Candlesticks")));
    QVERIFY(window->Model().AddPane(inds::MakeIndicatorKind("RSI")));
    window->OnCommand(ui::kCmdIndicatorsClosed);
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    QTest::mouseClick(surface, Qt::MiddleButton, {}, QPoint(200, 50));
    QVERIFY(window->Model().CrosshairMode());
    surface->repaint();
    const uint32_t barsColour = window->Model().Colors().values[inds::ChartColors::kBars];
    const uint32_t fore = window->Model().Colors().values[inds::ChartColors::kForeground];

    // What a paint of the chart layer draws, for comparison: candles.
    inds::test::RecordingCanvas whole;
    window->SetPaintProbe(&whole);
    window->OnCommand(ui::kCmdGridToggle);
    surface->repaint();
    QVERIFY(whole.SegmentsInColour(barsColour).size() > 50);

    inds::test::RecordingCanvas probe;
    window->SetPaintProbe(&probe);
    const int chartPaints = window->ChartPaintCount();
    const int paints = window->PaintCount();
    const QPoint at(241, 90);
    QTest::mouseMove(surface, at);
    surface->repaint();
    window->SetPaintProbe(nullptr);
    QVERIFY(window->PaintCount() > paints);
    QCOMPARE(window->ChartPaintCount(), chartPaints);
    QVERIFY(probe.SegmentsInColour(barsColour).empty());
    for (const auto& r : probe.rectangles) QVERIFY(r.pen.colour != barsColour);
    // What it drew is the crosshair: a vertical line through every pane at the cursor's slot.
    int crossings = 0;
    for (const auto& sgm : probe.SegmentsInColour(fore))
      if (sgm.Vertical() && std::abs(sgm.x0 - at.x()) <= window->Model().Record().zoom) ++crossings;
    QCOMPARE(crossings, 2);  // the price pane and the RSI pane

    QImage full;
    ui::EnsureBackBuffer(full, surface->size(), window->Picture().devicePixelRatio());
    {
      ui::QtCanvas canvas(full);
      window->Model().Paint(canvas);
    }
    QVERIFY(window->Picture() == full);
    int64_t pixels = 0;
    for (const QRect& r : window->LastPaintedArea()) pixels += int64_t(r.width()) * r.height();
    QVERIFY(pixels > 0);
    QVERIFY(pixels < int64_t(surface->width()) * surface->height() / 3);
  }

  // The data window shows the bar under the crosshair: its time, prices and volume, and the RSI's
  // value at that bar, each equal to the series, the model's RSI and what `fernwright-tool
  // indicator RSI` computes over the same bars.
  void dataWindowShowsTheBarUnderTheCrosshair() {
    auto window = OpenWalk(300);
    QVERIFY(window);
    QVERIFY(window->Model().AddPane(inds::MakeIndicatorKind("RSI")));
    window->OnCommand(ui::kCmdIndicatorsClosed);
    auto* surface = Find<QWidget>(window.get(), "chartSurface");
    QTest::keyClick(surface, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(window->Model().CrosshairMode());
    history::SeriesSnapshot series;
    QVERIFY(center_->CopySeries("EURUSD", 60, series));
#ifndef FW_TOOL_PATH
    QSKIP("fernwright-tool is not part of this build");
#else
    const auto tool = test::ToolIndicatorValues(QStringLiteral(FW_TOOL_PATH), {QStringLiteral("RSI")}, series.bars);
    QCOMPARE(tool.size(), series.bars.size());
#endif
    for (int x : {30, 141, 262, 399}) {
      QTest::mouseMove(surface, QPoint(x, 100));
      Settle();
      inds::test::RecordingCanvas probe;  // one paint's calls only
      window->SetPaintProbe(&probe);
      surface->repaint();
      window->SetPaintProbe(nullptr);
      const int32_t b = BarAt(*window, x);
      QVERIFY(b >= 0 && b < 300);
      const core::Bar& bar = series.bars[size_t(b)];
      const int digits = window->Model().Record().digits;
      // Each line of the box: its label, then its value.
      auto value = [&](const std::string& label) {
        // The box is drawn last, over the panes' own rows (the RSI pane's title among them).
        for (size_t i = probe.texts.size() - 1; i-- > 0;)
          if (probe.texts[i].text == label) return QString::fromStdString(probe.texts[i + 1].text);
        return QStringLiteral("(none)");
      };
      QCOMPARE(value("Time"), QString::fromStdString(core::StampText(bar.time)));
      QCOMPARE(value("Open"), QString::fromStdString(inds::Printf("%.*f", digits, bar.open)));
      QCOMPARE(value("High"), QString::fromStdString(inds::Printf("%.*f", digits, bar.high)));
      QCOMPARE(value("Low"), QString::fromStdString(inds::Printf("%.*f", digits, bar.low)));
      QCOMPARE(value("Close"), QString::fromStdString(inds::Printf("%.*f", digits, bar.close)));
      QCOMPARE(value("Volume"), QString::fromStdString(inds::Printf("%d", int(bar.volume))));
      const double* rsi = window->Model().PaneAt(1)->Values(0);
      QVERIFY(rsi && rsi[b] > 0 && rsi[b] < 100);
      QCOMPARE(value("RSI(14)"), QString::fromStdString(inds::Printf("%.4f", rsi[b])));
#ifdef FW_TOOL_PATH
      const std::vector<double>& row = tool[size_t(b)];
      QCOMPARE(row.size(), size_t(1 + window->Model().PaneAt(1)->ArrayCount()));  // time, then the RSI first
      QCOMPARE(int32_t(row[0]), bar.time);
      QCOMPARE(value("RSI(14)"), QString::fromStdString(inds::Printf("%.4f", row[1])));
#endif
    }
  }

  // "Save as Picture..." asks for a file and writes the chart there as PNG; a write that fails
  // says so.
  void saveAsPictureWritesAPng() {
    auto window = Open(300);
    QVERIFY(window);
    test::MessageRecorder messages;
    const auto folder = profile_.parent_path().parent_path() / "pictures";
    std::filesystem::create_directories(folder);
    // Empty when the dialog took the name and the window reported the write's end, else why not.
    auto save = [&](const std::filesystem::path& file) -> QString {
      QSignalSpy written(window.get(), &ui::ChartWindow::pictureWritten);
      if (!ChooseFromPopup(Find<QToolButton>(window.get(), "chartMenuButton"), QStringLiteral("Save as Picture...")))
        return QStringLiteral("no menu item");
      QFileDialog* dialog = nullptr;
      if (!QTest::qWaitFor(
              [&] { return (dialog = Find<QFileDialog>(window.get(), "savePictureDialog")) && dialog->isVisible(); }))
        return QStringLiteral("no dialog");
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name) return QStringLiteral("no file name field");
      // In the file's folder (an empty one: no completion pops up over the buttons), type its name.
      dialog->setDirectory(QString::fromStdString(file.parent_path().string()));
      name->selectAll();
      QTest::keyClicks(name, QString::fromStdString(file.filename().string()));
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      QPushButton* accept = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
      if (!accept) return QStringLiteral("no Save button");
      QTest::mouseClick(accept, Qt::LeftButton);
      if (!written.wait(5000) && written.count() != 1) return QStringLiteral("no report; field: ") + name->text();
      return written.count() == 1 && written[0][0].toString() == QString::fromStdString(file.string())
                 ? QString()
                 : QStringLiteral("reported another file");
    };
    const auto file = folder / "chart.png";
    const QString wrong = save(file);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QImage written(QString::fromStdString(file.string()));
    QVERIFY(!written.isNull());
    QCOMPARE(written.size(), window->Picture().size());
    QVERIFY(messages.messages.empty());

    // The folder goes away while the picture is being written: a warning, and no file.
    core::SetWriteHookForTests(
        [](const std::filesystem::path& path) { std::filesystem::remove_all(path.parent_path()); });
    const QString failed = save(folder / "again.png");
    core::SetWriteHookForTests({});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(!std::filesystem::exists(folder / "again.png"));
    QCOMPARE(messages.messages.size(), size_t(1));
    QVERIFY(messages.messages[0].text.contains(QStringLiteral("again.png")));
    QCOMPARE(messages.messages[0].icon, QMessageBox::Warning);
  }

  void emptyChartSaysLoadingOrOfflineAndTitleFollowsTheConnection() {
    auto window = Open(0);
    QVERIFY(window);
    const QImage picture = window->Picture();
    QVERIFY(!picture.isNull());
    QVERIFY(CountColour(picture, picture.rect(), 0x00FF00) > 50);  // "Loading..." in the bars colour

    auto settings = core::SharedServerSettings::Instance().Get();
    settings.SetAccount(777);
    core::SharedServerSettings::Instance().Set(settings);
    QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyConnection, 0));
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("EURUSD,H1 - 777"));
    state_ = 0;
    QCoreApplication::postEvent(window.get(), new ui::InternalEvent(core::NotifyConnection, 0));
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("EURUSD,H1"));
    Find<QWidget>(window.get(), "chartSurface")->update();
    QTRY_VERIFY(window->Picture() != picture);  // now "Offline"
  }

  void profileSurvivesClosingAndReopening() {
    {
      auto window = Open(10);
      QVERIFY(window);
      QTest::mouseClick(Find<QToolButton>(window.get(), "zoomInButton"), Qt::LeftButton);
      QVERIFY(ChooseFromPopup(Find<QToolButton>(window.get(), "chartTypeButton"), QStringLiteral("Line Chart")));
      QVERIFY(window->Model().AddPane(inds::MakeIndicatorKind("MACD")));
    }
    auto window = Open(0);
    QVERIFY(window);
    QCOMPARE(window->Model().Record().zoom, 8);
    QCOMPARE(window->Model().Record().chartType, 2);
    QCOMPARE(window->Model().PaneCount(), 2);
    QCOMPARE(QString::fromLatin1(window->Model().PaneAt(1)->ShortName()), QStringLiteral("MACD"));
    QCOMPARE(Find<QToolButton>(window.get(), "chartTypeButton")->text(), QStringLiteral("Line"));
  }

  void marketWatchOpensOneChart() {
    trading::TradeTable trades(*db_);
    QWidget owner;
    const ui::TerminalContext context = test::ContextOf(*db_, trades, center_.get());
    ui::ChartManager charts(context, &owner);
    ui::CMarketWatchView view(context, &charts);
    QVERIFY(ShowMarketWatch(view));
    ui::MarketWatchList* list = view.List();
    const QRect row1 = list->visualRect(list->Model().index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row1.center());
    QTRY_VERIFY(charts.Find("GBPUSD") != nullptr);
    QPointer<ui::ChartWindow> chart = charts.Find("GBPUSD");
    QCOMPARE(chart->Model().Symbol(), std::string("GBPUSD"));
    QCOMPARE(chart->Model().Record().period, 60);
    QVERIFY(chart->isWindow());

    view.OnCommand(ui::kCmdViewChart);
    QCOMPARE(charts.Find("GBPUSD"), chart.data());
    QCOMPARE(charts.Count(), 1);
    QCOMPARE(owner.findChildren<ui::ChartWindow*>().size(), 1);

    // Quotes that name another symbol do not reach the chart, even when its series changed.
    Settle();
    int paints = chart->PaintCount();
    center_->AddTick({kMonday, "GBPUSD", 1.5, 1.5002});
    db_->ApplyTicks(std::vector<core::TickRecord>{{1, kMonday, 1.1f, 1.1002f}}.data(), 1);
    QCoreApplication::postEvent(&view, new ui::InternalEvent(core::NotifyQuotes, 0));
    Settle();
    QCOMPARE(chart->PaintCount(), paints);

    // Ticks of the chart's symbol reach it through code 3 and repaint it.
    paints = chart->PaintCount();
    db_->ApplyTicks(std::vector<core::TickRecord>{{2, kMonday, 1.5f, 1.5002f}}.data(), 1);
    QCoreApplication::postEvent(&view, new ui::InternalEvent(core::NotifyQuotes, 0));
    QTRY_VERIFY(chart->PaintCount() > paints);
    QTRY_COMPARE(chart->Model().Record().barCount, 1);

    chart->close();
    QTRY_VERIFY(chart.isNull());
    QCOMPARE(charts.Count(), 0);
    QVERIFY(std::filesystem::exists(inds::ChartProfilePath()));
  }

  // A flood of the chart's symbol, each tick posting code 3 as the feed does: the chart follows
  // Market Watch's refresh, so it is painted about once per screen refresh, not once per tick,
  // and its last bar ends at the last price.
  void aBurstOfTicksRepaintsTheChartOncePerRefresh() {
    trading::TradeTable trades(*db_);
    QWidget owner;
    const ui::TerminalContext context = test::ContextOf(*db_, trades, center_.get());
    ui::ChartManager charts(context, &owner);
    ui::CMarketWatchView view(context, &charts);
    QVERIFY(ShowMarketWatch(view));
    ui::MarketWatchList* list = view.List();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->Model().index(1, 0)).center());
    QTRY_VERIFY(charts.Find("GBPUSD") != nullptr);
    QPointer<ui::ChartWindow> chart = charts.Find("GBPUSD");
    QVERIFY(QTest::qWaitForWindowExposed(chart.data()));
    auto* surface = chart->findChild<QWidget*>(QStringLiteral("chartSurface"));
    QVERIFY(surface);
    Settle();
    constexpr int kChanges = 10000;
    auto bidOf = [](int i) { return 1.5 + double(i % 500) * 0.0001; };
    test::ExpectPaintsBounded(
        surface, kChanges, ui::ScreenRefreshMs(),
        [&](int i) {
          const double bid = bidOf(i);
          center_->AddTick({kMonday + i / 100, "GBPUSD", bid, bid + 0.0002});
          const core::TickRecord tick{2, kMonday + i / 100, float(bid), float(bid + 0.0002)};
          db_->ApplyTicks(&tick, 1);
        },
        [&] { QCoreApplication::postEvent(&view, new ui::InternalEvent(core::NotifyQuotes, 0)); });
    if (QTest::currentTestFailed()) return;
    QCOMPARE(chart->Model().Record().barCount, 1);  // 100 seconds of ticks: one hourly bar
    history::SeriesSnapshot series;
    QVERIFY(center_->CopySeries("GBPUSD", 60, series));
    QCOMPARE(series.bars.size(), size_t(1));
    QCOMPARE(series.bars.back().close, bidOf(kChanges - 1) + 0.0001);  // bars close between bid and ask
    chart->close();
    QTRY_VERIFY(chart.isNull());
  }

  // "View Chart" on EURUSD against the demo server: H1 history arrives, M1 downloads, ticks move
  // the last bar.
  void liveChart() {
#ifndef FW_SERVER_PATH
    QSKIP("the demo server is not part of this build");
#else
    test::ServerProcess server(
        test::ServerProcess::Serving{{{"810500", "chart12"}}, {"--always-open"}, FW_SERVER_PATH});
    QVERIFY(server.Started());
    auto& history = history::HistoryCenter::Instance();
    auto& trades = trading::TradeTable::Instance();
    {
      test::LiveTerminal terminal(server.Port(), 810500, "chart12", true);
      QVERIFY(terminal.WaitConnected());
      ui::ChartWindow* chart = test::OpenChart(terminal.Frame(), "EURUSD");
      QVERIFY(chart);
      QCOMPARE(chart->Model().Symbol(), std::string("EURUSD"));
      QCOMPARE(chart->Model().Record().period, 60);

      QVERIFY(ChooseFromPopup(chart->findChild<QToolButton*>(QStringLiteral("periodButton")),
                              QStringLiteral("1 Minute (M1)")));
      QCOMPARE(chart->Model().Record().period, 1);
      QTRY_VERIFY_WITH_TIMEOUT(chart->Model().Record().barCount > 10, 30000);

      history::SeriesSnapshot before;
      QVERIFY(history.CopySeries("EURUSD", 1, before));
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            history::SeriesSnapshot now;
            return history.CopySeries("EURUSD", 1, now) && !now.bars.empty() &&
                   (now.bars.size() != before.bars.size() || !(now.bars.back() == before.bars.back()));
          }(),
          30000);
      const int paints = chart->PaintCount();
      QTRY_VERIFY_WITH_TIMEOUT(chart->PaintCount() > paints, 30000);

      // A market buy: its dashed line in the volumes colour crosses the price pane at the open price.
      QCOMPARE(chart->Model().Record().volumes, 0);  // no volume bars share the colour
      QCOMPARE(test::OpenBuy("EURUSD", 100), 0);
      core::TradeRecord buy;
      QTRY_VERIFY_WITH_TIMEOUT(trades.TradeAt(0, buy), 30000);
      QTRY_VERIFY_WITH_TIMEOUT(TradeLineDrawn(*chart, buy.OpenPrice()), 30000);
    }
    QVERIFY(server.Stop());
#endif
  }
};

FW_UI_TEST_MAIN(ChartWindowTest)
#include "tst_ChartWindow.moc"
