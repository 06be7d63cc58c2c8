// Every indicator parameter dialog on a screen of two device pixels per point (the fixture runs
// with QT_SCALE_FACTOR=2): what it paints is its controls, not one solid colour.
#include <QSet>

#include "UiTestSupport.h"
#include "inds/IndicatorFactory.h"
#include "ui/indicators/IndicatorParamDialogs.h"

using namespace fw;

namespace {

// How many distinct colours the image holds, counting up to `enough`.
int Colours(const QImage& image, int enough) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height() && seen.size() < enough; ++y)
    for (int x = 0; x < image.width() && seen.size() < enough; ++x) seen.insert(image.pixel(x, y));
  return int(seen.size());
}

}  // namespace

class IndicatorDialogsHiDpiTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    inds::IndicatorFactory::Instance().Fill();
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
  }

  void everyDialogPaintsItsControls() {
    auto& factory = inds::IndicatorFactory::Instance();
    QCOMPARE(factory.Count(), 14);
    std::string name;
    for (int i = 0; factory.AvailableIndicator(i, name); ++i) {
      const char* kind = name.c_str();
      auto ind = factory.CreateIndicator(name);
      QVERIFY2(ind, kind);
      std::unique_ptr<QDialog> dialog = ui::MakeParamDialog(*ind, nullptr);
      QVERIFY2(dialog, kind);
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
      const QImage shot = dialog->grab().toImage();
      QCOMPARE(shot.devicePixelRatio(), 2.0);
      QCOMPARE(shot.width(), dialog->width() * 2);
      // Background, text, frames and buttons: far more than one colour.
      QVERIFY2(Colours(shot, 8) >= 8, kind);
      // Not mostly black either, as a back buffer at the wrong ratio would leave it.
      int black = 0;
      for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) black += shot.pixel(x, y) == qRgb(0, 0, 0);
      QVERIFY2(black < (shot.width() / 4) * (shot.height() / 4) / 4, kind);
    }
  }
};

FW_UI_TEST_MAIN(IndicatorDialogsHiDpiTest)
#include "tst_IndicatorDialogsHiDpi.moc"
