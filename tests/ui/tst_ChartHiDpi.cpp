// The chart window on a screen of two device pixels per point (the fixture runs with
// QT_SCALE_FACTOR=2): the back buffer holds every device pixel, and the crosshair a press draws
// lands under the stylus, not at half or twice its place.
#include <QToolButton>

#include "UiTestSupport.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "history/HistoryCenter.h"
#include "inds/IndicatorFactory.h"
#include "ui/chart/ChartWindow.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/QtCanvas.h"
#include "ui/base/UiFonts.h"
#include "ui/base/UiLink.h"

using namespace fw;

namespace {

constexpr int32_t kMonday = 1704067200;  // 2024-01-01 00:00 UTC

// Device columns (x) or rows (!x) of `a` and `b` that differ in more than `share` of their length.
std::vector<int> ChangedLines(const QImage& a, const QImage& b, bool columns, double share) {
  std::vector<int> out;
  const int outer = columns ? a.width() : a.height();
  const int inner = columns ? a.height() : a.width();
  for (int i = 0; i < outer; ++i) {
    int changed = 0;
    for (int j = 0; j < inner; ++j) {
      const int x = columns ? i : j, y = columns ? j : i;
      if (a.pixel(x, y) != b.pixel(x, y)) ++changed;
    }
    if (changed > inner * share) out.push_back(i);
  }
  return out;
}

}  // namespace

class ChartHiDpiTest : public QObject {
  Q_OBJECT

  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<history::HistoryCenter> center_;

 private slots:
  void initTestCase() {
    test::TestLink().connectionState = [] { return session::ConnectionState::Connected; };
    inds::IndicatorFactory::Instance().Fill();
    QVERIFY(ui::RegisterTahoma());
    const auto profiles = core::ProfilesFolder() / "hidpi";
    db_ = test::MakeDatabase(profiles);
    db_->ShowSymbol("EURUSD");
    std::filesystem::create_directories(profiles / "bases");
    center_ = std::make_unique<history::HistoryCenter>(*db_, profiles / "bases");
  }

  void cleanupTestCase() {
    center_.reset();
    db_.reset();
    test::TestLink().connectionState = {};
  }

  void crosshairAtTheStylusInDevicePixels() {
    ui::ChartWindow window(test::ContextOf(*db_, *center_), "EURUSD", 60, nullptr,
                           core::ProfilesFolder() / "hidpi" / "chart.chr");
    window.resize(480, 360);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.devicePixelRatioF(), 2.0);
    for (int i = 0; i < 300; ++i) {
      const double p = 1.2 + 0.0001 * (i % 40);
      center_->AddTick({kMonday + i * 3600, "EURUSD", p, p + 0.0002});
    }
    QCoreApplication::postEvent(&window, new ui::InternalEvent(core::NotifyHistoryData, 0));
    auto* surface = window.findChild<QWidget*>(QStringLiteral("chartSurface"));
    QVERIFY(surface);
    QTRY_VERIFY(window.Model().Record().barCount == 300 && window.PaintCount() > 0);
    surface->repaint();
    const QImage idle = window.Picture().copy();
    QCOMPARE(idle.devicePixelRatio(), 2.0);
    QCOMPARE(idle.size(), surface->size() * 2);

    const inds::PaneRect area = window.Model().PriceArea();
    const QPoint at(area.left + 150, (area.top + area.bottom) / 2);
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    surface->repaint();
    const QImage pressed = window.Picture().copy();
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at);

    // The vertical line crosses most of the height in the two device columns of the bar slot
    // under x (one past the slot's left edge), and only there; the horizontal one likewise in
    // the device rows of y.
    const int zoom = window.Model().Record().zoom;
    const int x = area.left + zoom * ((at.x() - area.left) / zoom) + 1;
    const auto columns = ChangedLines(idle, pressed, true, 0.5);
    QCOMPARE(columns, (std::vector<int>{2 * x, 2 * x + 1}));
    const auto rows = ChangedLines(idle, pressed, false, 0.5);
    QCOMPARE(rows, (std::vector<int>{2 * at.y(), 2 * at.y() + 1}));

    // Released: the picture is the idle one again.
    surface->repaint();
    QCOMPARE(window.Picture(), idle);

    // With lines of every kind, a tick repaints a small part and the picture equals a whole
    // paint of the model at this pixel ratio.
    for (const char* kind : {"Moving Average", "Alligator", "Parabolic SAR", "Fractals", "MACD", "RSI"})
      QVERIFY(window.Model().AddPane(inds::MakeIndicatorKind(kind)));
    window.OnCommand(ui::kCmdIndicatorsClosed);
    surface->repaint();
    for (double bid : {1.2021, 1.2017, 1.2600}) {
      center_->AddTick({kMonday + 299 * 3600 + 60, "EURUSD", bid, bid + 0.0002});
      window.OnInternal(core::NotifyQuotes);
      surface->repaint();
      QImage full;
      ui::EnsureBackBuffer(full, surface->size(), 2.0);
      {
        ui::QtCanvas canvas(full);
        window.Model().Paint(canvas);
      }
      QVERIFY(window.Picture() == full);
      const bool rescaled = bid > 1.25;
      QCOMPARE(window.LastPaintedArea() == QRegion(QRect(QPoint(0, 0), surface->size())), rescaled);
    }
  }
};

FW_UI_TEST_MAIN(ChartHiDpiTest)
#include "tst_ChartHiDpi.moc"
