// The chart canvas on a QImage: the device's line, rectangle, text and clip rules, sharp lines
// at a pixel ratio of 2, the trade lines handed over from the trade table, and golden images
// of a chart in both colour schemes (tolerance in GoldenImage.h).
#include <QPainter>

#include "GoldenImage.h"
#include "UiTestSupport.h"
#include "core/ServerSettings.h"
#include "inds/ChartTrades.h"
#include "support/ChartScene.h"
#include "support/SymbolFixtures.h"
#include "trading/TradeTable.h"
#include "ui/chart/ChartTradeSource.h"
#include "ui/base/QtCanvas.h"
#include "ui/base/UiFonts.h"

using namespace fw;

namespace {

// The size is in logical pixels: 20 by 20 at a ratio of 2 gives an image of 40 by 40. The white
// fill is what later checks read as "not painted".
QImage Blank(int w, int h, qreal dpr = 1.0) {
  QImage image;
  ui::EnsureBackBuffer(image, QSize(w, h), dpr);
  image.fill(Qt::white);
  return image;
}

// Takes device pixels, so callers at a ratio of 2 double their logical coordinates. The match is
// exact, which suits solid lines and fills but not smoothed glyph edges.
bool IsColour(const QImage& image, int x, int y, QColor c) { return image.pixelColor(x, y) == c; }

}  // namespace

class ChartCanvasTest : public QObject {
  Q_OBJECT

 private slots:
  // The text test selects Tahoma by name, so it must be registered first; if this fails, Qt Test
  // runs none of the tests.
  void initTestCase() { QVERIFY(ui::RegisterTahoma()); }

  void linesLeaveOutTheirEndPoint() {
    QImage image = Blank(40, 40);
    {
      // The inner block ends the canvas's life before the image is read, so the checks see the
      // finished drawing.
      ui::QtCanvas c(image);
      // Colours carry red in the lowest byte and blue in the highest of the three, the reverse of
      // Qt's 0xRRGGBB.
      c.SelectPen(inds::PenStyle::Solid, 1, 0x0000FF);  // red
      c.MoveTo(10, 10);
      c.LineTo(20, 10);
      // Starts at (20, 10), the point the line before left out, so the corner is painted after
      // all.
      c.LineTo(20, 30);
      c.MoveTo(5, 5);
      c.LineTo(5, 5);  // nothing
    }
    for (int x = 10; x < 20; ++x) QVERIFY2(IsColour(image, x, 10, Qt::red), qPrintable(QString::number(x)));
    QVERIFY(IsColour(image, 9, 10, Qt::white));
    for (int y = 10; y < 30; ++y) QVERIFY(IsColour(image, 20, y, Qt::red));
    QVERIFY(IsColour(image, 20, 30, Qt::white));
    QVERIFY(IsColour(image, 5, 5, Qt::white));
    // The row just below the line stays white: the pen is one pixel thick and does not smear.
    QVERIFY(IsColour(image, 10, 11, Qt::white));
  }

  void joinedDiagonalsDrawEveryPointButTheLast() {
    QImage image = Blank(40, 40);
    {
      ui::QtCanvas c(image);
      c.SelectPen(inds::PenStyle::Solid, 1, 0x0000FF);
      c.MoveTo(2, 2);
      c.LineTo(7, 7);
      c.LineTo(12, 2);
      c.MoveTo(20, 20);  // ends the first line
      c.LineTo(23, 26);
    }
    // The first leg gives (2, 2) to (6, 6), the second (7, 7) to (11, 3). The joint comes from the
    // second leg, and (12, 2) stays empty.
    for (int i = 0; i < 5; ++i) {
      QVERIFY(IsColour(image, 2 + i, 2 + i, Qt::red));  // down to the joint
      QVERIFY(IsColour(image, 7 + i, 7 - i, Qt::red));  // the joint and up
    }
    QVERIFY(IsColour(image, 12, 2, Qt::white));
    QVERIFY(IsColour(image, 20, 20, Qt::red));
    QVERIFY(IsColour(image, 23, 26, Qt::white));
  }

  void rectangleCoversItsHalfOpenArea() {
    QImage image = Blank(30, 30);
    {
      ui::QtCanvas c(image);
      c.SelectPen(inds::PenStyle::Solid, 1, 0x00FF00);  // green outline
      c.SelectBrush(0xFF0000);                          // blue fill
      // Left, top, right, bottom, with the last two outside: columns 5 to 9 and rows 6 to 15 are
      // painted, the outline lying within them.
      c.Rectangle({5, 6, 10, 16});
    }
    for (int x = 5; x < 10; ++x) {
      QVERIFY(IsColour(image, x, 6, Qt::green));
      QVERIFY(IsColour(image, x, 15, Qt::green));
    }
    for (int y = 6; y < 16; ++y) {
      QVERIFY(IsColour(image, 5, y, Qt::green));
      QVERIFY(IsColour(image, 9, y, Qt::green));
    }
    QVERIFY(IsColour(image, 7, 10, Qt::blue));
    // Column 10 and row 16 are the first ones outside the rectangle.
    QVERIFY(IsColour(image, 10, 10, Qt::white));
    QVERIFY(IsColour(image, 7, 16, Qt::white));
  }

  void textOpaqueOrTransparentAndClipped() {
    QImage image = Blank(120, 40);
    inds::TextSize size;
    {
      ui::QtCanvas c(image);
      // The size is in tenths of a point, so 70 means 7 points.
      c.SelectFont("Tahoma", 70);
      size = c.MeasureText("88.88");
      c.SetOpaqueText(true);
      c.SetBackgroundColour(0x000000);
      c.SetTextColour(0xFFFFFF);
      c.Text(2, 2, "88.88");
      c.SetOpaqueText(false);
      c.SetTextColour(0x0000FF);
      // Leaves columns 60 to 69 open, fewer than the text needs, so its tail has to be cut.
      c.SetClip({60, 0, 70, 40});
      c.Text(60, 2, "88.88");
      c.ClearClip();
    }
    // Tahoma at 7 points is 9 pixels: about 11 pixels a line.
    QVERIFY(size.height >= 9 && size.height <= 14);
    // Both limits matter below. Wider than 10 means the second text really reaches past the clip;
    // narrower than 40 means the opaque box, which starts at column 2, ends well before column 60.
    QVERIFY(size.width > 10 && size.width < 40);
    // The opaque box: corners black, some white glyph pixels inside.
    QVERIFY(IsColour(image, 2, 2, Qt::black));
    QVERIFY(IsColour(image, 2 + size.width - 1, 2 + size.height - 1, Qt::black));
    QVERIFY(IsColour(image, 2 + size.width, 2, Qt::white));
    // The transparent text keeps the white around its glyphs and stops at the clip.
    QVERIFY(IsColour(image, 60, 2, Qt::white));
    // Glyph edges may be blended with the white behind them, so a strongly red pixel is enough;
    // the low green limit keeps white from counting.
    bool red = false;
    for (int y = 2; y < 2 + size.height; ++y)
      for (int x = 60; x < 70; ++x)
        red = red || (image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 100);
    QVERIFY(red);
    for (int y = 0; y < 40; ++y)
      for (int x = 70; x < 120; ++x) QVERIFY(IsColour(image, x, y, Qt::white));
  }

  // A dashed one-pixel line straight across or down: 3 pixels on, 2 off from its start, its end
  // left out, in whole device pixels at a ratio of 2; on a plain screen exactly the pixels the
  // painter's own dashed pen lights.
  void dashedLinesThreeOnTwoOff() {
    struct Line {
      QPoint from, to;
    };
    std::vector<Line> lines;
    for (int length : {1, 2, 3, 4, 5, 6, 8, 11, 13, 27}) {
      lines.push_back({{2, 3}, {2 + length, 3}});      // right
      lines.push_back({{40, 6}, {40 - length, 6}});    // left
      lines.push_back({{45, 2}, {45, 2 + length}});    // down
      lines.push_back({{48, 31}, {48, 31 - length}});  // up
    }
    for (qreal ratio : {1.0, 2.0}) {
      for (const Line& line : lines) {
        const QString what = QStringLiteral("ratio %1, (%2,%3) to (%4,%5)")
                                 .arg(ratio)
                                 .arg(line.from.x())
                                 .arg(line.from.y())
                                 .arg(line.to.x())
                                 .arg(line.to.y());
        QImage image = Blank(50, 34, ratio);
        {
          ui::QtCanvas c(image);
          c.SelectPen(inds::PenStyle::Dashed, 1, 0x000000);
          c.MoveTo(line.from.x(), line.from.y());
          c.LineTo(line.to.x(), line.to.y());
        }
        const QPoint step = line.to - line.from;
        const int length = std::max(std::abs(step.x()), std::abs(step.y()));
        const QPoint unit(step.x() ? step.x() / length : 0, step.y() ? step.y() / length : 0);
        QImage want = Blank(50, 34, ratio);
        for (int i = 0; i < length; ++i) {
          if (i % 5 >= 3) continue;
          const QPoint p = line.from + unit * i;
          for (int dy = 0; dy < int(ratio); ++dy)
            for (int dx = 0; dx < int(ratio); ++dx)
              want.setPixelColor(int(p.x() * ratio) + dx, int(p.y() * ratio) + dy, Qt::black);
        }
        QVERIFY2(image == want, qPrintable(what));
        if (ratio != 1.0 || length < 2) continue;
        // The painter's own dashed pen over the same pixels, first to one short of the end.
        QImage painted = Blank(50, 34);
        {
          QPainter p(&painted);
          QPen pen(Qt::black);
          pen.setCosmetic(true);
          pen.setCapStyle(Qt::SquareCap);
          pen.setDashPattern({3.0, 2.0});
          p.setPen(pen);
          const QPointF points[2] = {QPointF(line.from), QPointF(line.to - unit)};
          p.drawPolyline(points, 2);
        }
        QVERIFY2(image == painted, qPrintable(what));
      }
    }
    // Clipped, the dashes keep their places: the pattern counts from the line's start.
    for (qreal ratio : {1.0, 2.0}) {
      QImage image = Blank(50, 34, ratio);
      {
        ui::QtCanvas c(image);
        c.SelectPen(inds::PenStyle::Dashed, 1, 0x000000);
        c.SetClip({11, 5, 30, 20});
        c.MoveTo(2, 7);
        c.LineTo(45, 7);
        c.MoveTo(20, 1);
        c.LineTo(20, 30);
      }
      QImage want = Blank(50, 34, ratio);
      auto set = [&](int x, int y) {
        for (int dy = 0; dy < int(ratio); ++dy)
          for (int dx = 0; dx < int(ratio); ++dx)
            want.setPixelColor(int(x * ratio) + dx, int(y * ratio) + dy, Qt::black);
      };
      for (int x = 11; x < 30; ++x)
        if ((x - 2) % 5 < 3) set(x, 7);
      for (int y = 5; y < 20; ++y)
        if ((y - 1) % 5 < 3) set(20, y);
      QVERIFY2(image == want, qPrintable(QStringLiteral("clipped, ratio %1").arg(ratio)));
    }
  }

  // Runs kept for a pass in row order give the image that writing each at once gives: where
  // runs overlap the later one wins even when it starts higher, dashes keep their phase in
  // either direction and under a clip, and text, diagonals and ellipses drawn by the painter in
  // between stay under what follows them. More runs than wait at once, and a whole chart.
  void runsInRowOrderGiveThePixelsOfRunsAsDrawn() {
    auto calls = [](inds::Canvas& c) {
      c.FillRect({0, 0, 90, 70}, 0x102030);
      c.SelectPen(inds::PenStyle::Dashed, 1, 0x00C0FF);
      for (int x = 3; x < 90; x += 7) {
        c.MoveTo(x, 2);
        c.LineTo(x, 66);
      }
      c.MoveTo(80, 40);  // backwards, across the downward dashes
      c.LineTo(1, 40);
      c.SetClip({10, 8, 60, 50});
      c.MoveTo(5, 20);
      c.LineTo(85, 20);
      c.MoveTo(33, 60);
      c.LineTo(33, 1);
      c.ClearClip();
      c.SelectPen(inds::PenStyle::Solid, 1, 0xFFFFFF);
      c.SelectBrush(0x0000FF);
      c.Rectangle({20, 30, 26, 45});
      c.FillRect({22, 25, 50, 35}, 0x00FF00);  // over the rectangle, starting above it
      c.FillRect({40, 5, 44, 60}, 0xFF00FF);
      c.FillRect({30, 2, 60, 8}, 0x808080);  // later and higher than the one before
      c.SelectFont("Tahoma", 80);
      c.SetOpaqueText(true);
      c.SetBackgroundColour(0x000000);
      c.SetTextColour(0xFFFFFF);
      c.Text(35, 30, "1.2345");
      c.MoveTo(2, 68);
      c.LineTo(70, 3);  // a diagonal: the painter's
      c.SelectBrush(0x00FFFF);
      c.Ellipse({60, 50, 66, 56});
      c.SelectPen(inds::PenStyle::Solid, 1, 0x000000);
      for (int i = 0; i < 700; ++i) {  // more runs than wait at once (1024)
        const int x = (i * 37) % 85, y = (i * 53) % 65;
        c.MoveTo(x, y);
        c.LineTo(x + 1 + i % 4, y);
        c.FillRect({x, y + 1, x + 2, y + 2 + i % 5}, 0x010101u * uint32_t(i % 200));
      }
    };
    for (qreal ratio : {1.0, 2.0}) {
      QImage asDrawn = Blank(90, 70, ratio), byRows = Blank(90, 70, ratio);
      {
        ui::QtCanvas c(asDrawn, ui::QtCanvas::RunOrder::AsDrawn);
        calls(c);
      }
      {
        ui::QtCanvas c(byRows, ui::QtCanvas::RunOrder::ByRows);
        calls(c);
      }
      QVERIFY2(asDrawn == byRows, qPrintable(QStringLiteral("ratio %1").arg(ratio)));
      QVERIFY(asDrawn != Blank(90, 70, ratio));
    }
    for (qreal ratio : {1.0, 2.0}) {
      test::ChartScene scene(400, 300, 150, 4);
      QImage asDrawn = Blank(400, 300, ratio), byRows = Blank(400, 300, ratio);
      {
        ui::QtCanvas c(asDrawn, ui::QtCanvas::RunOrder::AsDrawn);
        scene.Paint(c, test::SchemeColours(0), 1 + 60 * 4, 90);
      }
      {
        ui::QtCanvas c(byRows, ui::QtCanvas::RunOrder::ByRows);
        scene.Paint(c, test::SchemeColours(0), 1 + 60 * 4, 90);
      }
      QVERIFY2(asDrawn == byRows, qPrintable(QStringLiteral("chart, ratio %1").arg(ratio)));
    }
  }

  void sharpLinesAtPixelRatioTwo() {
    QImage image = Blank(20, 20, 2.0);
    QCOMPARE(image.size(), QSize(40, 40));
    // The result tells whether the image was made anew: false here for the same size and ratio,
    // true further down when the width becomes 21.
    QVERIFY(!ui::EnsureBackBuffer(image, QSize(20, 20), 2.0));  // kept while the size stays
    {
      ui::QtCanvas c(image);
      c.SelectPen(inds::PenStyle::Solid, 1, 0x000000);
      c.MoveTo(2, 5);
      c.LineTo(12, 5);
    }
    // Logical row 5 is device rows 10 and 11, columns 4 .. 23; nothing half-tone around it.
    for (int x = 4; x < 24; ++x) {
      QVERIFY(IsColour(image, x, 10, Qt::black));
      QVERIFY(IsColour(image, x, 11, Qt::black));
      QVERIFY(IsColour(image, x, 9, Qt::white));
      QVERIFY(IsColour(image, x, 12, Qt::white));
    }
    // Column 24 is where the excluded end point, logical 12, would begin; column 3 is the last one
    // before the start at logical 2.
    QVERIFY(IsColour(image, 24, 10, Qt::white));
    QVERIFY(IsColour(image, 3, 10, Qt::white));
    // A diagonal covers whole 2 × 2 blocks, one per logical pixel, and leaves out its end.
    {
      ui::QtCanvas c(image);
      c.SelectPen(inds::PenStyle::Solid, 1, 0x000000);
      c.MoveTo(2, 10);
      c.LineTo(6, 14);
      c.LineTo(9, 11);
    }
    // Logical pixel (2 + i, 10 + i) becomes a block of four device pixels: for i = 3, (5, 13)
    // covers columns 10 and 11 in rows 26 and 27.
    for (int i = 0; i < 4; ++i)
      for (int d : {0, 1}) {
        QVERIFY(IsColour(image, 2 * (2 + i) + d, 2 * (10 + i), Qt::black));
        QVERIFY(IsColour(image, 2 * (2 + i) + d, 2 * (10 + i) + 1, Qt::black));
      }
    QVERIFY(IsColour(image, 2 * 6, 2 * 14, Qt::black));  // the joint
    QVERIFY(IsColour(image, 2 * 8 + 1, 2 * 12 + 1, Qt::black));
    QVERIFY(IsColour(image, 2 * 9, 2 * 11, Qt::white));
    QVERIFY(IsColour(image, 2 * 9 + 1, 2 * 11 + 1, Qt::white));
    QVERIFY(ui::EnsureBackBuffer(image, QSize(21, 20), 2.0));
    QCOMPARE(image.size(), QSize(42, 40));
  }

  void tradeLinesFollowTheTableAndTheShowFlag() {
    auto& table = trading::TradeTable::Instance();
    const core::TradeRecord records[] = {test::MakeTrade(7, "EURUSD", 0, 100, 1.2345),
                                         test::MakeTrade(8, "EURUSD", 6, 100, 0)};  // a balance record
    QVERIFY(table.SetTrades(records, 2));
    const inds::TradeLineSource source =
        ui::ChartTradeSource(table, market::SecuritiesDatabase::Instance(), core::SharedServerSettings::Instance());
    auto& settings = core::SharedServerSettings::Instance();
    core::ServerSettings s = settings.Get();
    s.SetShowOnChart(1);
    settings.Set(s);
    std::vector<inds::TradeLine> lines;
    QVERIFY(source(lines));
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines[0].ticket, 7);
    QCOMPARE(lines[0].symbol, std::string("EURUSD"));
    QCOMPARE(lines[0].openPrice, 1.2345);
    s.SetShowOnChart(0);
    settings.Set(s);
    QVERIFY(!source(lines));
    QVERIFY(lines.empty());
    table.SetTrades(nullptr, 0);
  }

  // Each row runs goldenChart once, pairing a scheme number with its reference image.
  void goldenChart_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("file");
    QTest::newRow("green on black") << 0 << QStringLiteral("chart-green-on-black.png");
    QTest::newRow("black on white") << 1 << QStringLiteral("chart-black-on-white.png");
  }

  void goldenChart() {
    QFETCH(int, scheme);
    QFETCH(QString, file);
    test::ChartScene scene(400, 300, 150, 4);
    QImage image = Blank(400, 300);
    {
      ui::QtCanvas canvas(image);
      // The cursor's x is 241, one pixel past the left edge of slot 60 when slots are 4 pixels
      // wide.
      scene.Paint(canvas, test::SchemeColours(scheme), 1 + 60 * 4, 90);
    }
    // An empty string means the image matches; otherwise the text becomes the failure message.
    const QString wrong = test::CheckGolden(image, file);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not a header.
FW_UI_TEST_MAIN(ChartCanvasTest)
#include "tst_ChartCanvas.moc"
