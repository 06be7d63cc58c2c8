/*
 * Paints the small pictures of the bars and lists in code instead of loading image files. The
 * three public functions each start from a transparent square, choose a drawing by index and share
 * the helper shapes; an index without a drawing gives back the blank square. Coordinates are fixed
 * numbers that reach 15, so they do not follow a change of kIconSize. The helpers leave their pen,
 * brush and smoothing set on the painter, so code that draws on after them has to set its own pen.
 */
#include "ui/base/Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <array>

namespace fw::ui {

namespace {

QPixmap Blank() {
  QPixmap p(kIconSize, kIconSize);
  p.fill(Qt::transparent);
  return p;
}

// Centred on (8, 8): a diameter of 12 gives a radius of 6 and a circle from 2 to 14, before the
// outline.
void Dot(QPainter& g, int diameter, QColor colour) {
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(colour.darker(150));
  g.setBrush(colour);
  const double r = diameter / 2.0;
  g.drawEllipse(QPointF(8, 8), r, r);
}

void Document(QPainter& g, QColor colour) {
  g.setPen(Qt::black);
  g.setBrush(colour);
  g.drawRect(3, 1, 9, 13);
  g.setPen(colour.darker(200));
  // Gives three text lines, at y 4, 7 and 10; the next step, 13, ends the loop.
  for (int y = 4; y < 13; y += 3) g.drawLine(5, y, 10, y);
}

// The two lower folds are drawn either way; an open envelope adds the raised flap above them.
void Envelope(QPainter& g, QColor colour, bool open) {
  g.setPen(Qt::black);
  g.setBrush(colour);
  g.drawRect(1, 4, 13, 9);
  if (open) g.drawLine(1, 4, 7, 0), g.drawLine(7, 0, 14, 4);
  g.drawLine(1, 4, 7, 9);
  g.drawLine(7, 9, 14, 4);
}

void Bell(QPainter& g, bool ringing) {
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QColor(120, 90, 0));
  g.setBrush(QColor(240, 200, 40));
  QPainterPath path;
  path.moveTo(3, 12);
  path.cubicTo(5, 10, 4, 2, 8, 2);
  path.cubicTo(12, 2, 11, 10, 13, 12);
  path.closeSubpath();
  g.drawPath(path);
  g.drawEllipse(QPointF(8, 13.5), 1.5, 1.5);
  if (ringing) {
    g.drawLine(1, 5, 2, 8);
    g.drawLine(15, 5, 14, 8);
  }
}

void Magnifier(QPainter& g, bool plus) {
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(60, 60, 60), 1.5));
  g.setBrush(Qt::white);
  g.drawEllipse(QPointF(6.5, 6.5), 5, 5);
  g.setPen(QPen(QColor(60, 60, 60), 2.5));
  g.drawLine(QPointF(10.5, 10.5), QPointF(14.5, 14.5));
  g.setPen(QPen(Qt::black, 1.5));
  g.drawLine(QPointF(4, 6.5), QPointF(9, 6.5));
  if (plus) g.drawLine(QPointF(6.5, 4), QPointF(6.5, 9));
}

}  // namespace

// Indexes 2, 3 and those outside 0 to 14 stay blank. The text colour is read at the time of
// drawing, so after a palette change the picture has to be made again.
QPixmap ChartBarImage(int index) {
  static constexpr const char* kPeriods[8] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1"};
  QPixmap p = Blank();
  QPainter g(&p);
  // The button text's colour: black on the light palettes, light on the dark theme.
  const QColor ink = QGuiApplication::palette().color(QPalette::ButtonText);
  switch (index) {
    case 0:
    case 1: Magnifier(g, index == 0); break;
    case 4:  // open-high-low-close bars
      g.setPen(ink);
      for (int x : {3, 8, 13}) {
        // The middle bar stands 2 pixels higher, from 2 to 11 instead of 4 to 13. Its left tick,
        // the open, is at 5 and its right tick, the close, at 8.
        const int top = x == 8 ? 2 : 4, bottom = x == 8 ? 11 : 13;
        g.drawLine(x, top, x, bottom);
        g.drawLine(x - 2, top + 3, x, top + 3);
        g.drawLine(x, bottom - 3, x + 2, bottom - 3);
      }
      break;
    case 5:  // a falling and a rising candle
      g.setPen(ink);
      g.drawLine(4, 1, 4, 14);
      g.drawLine(11, 2, 11, 13);
      g.fillRect(2, 4, 5, 7, ink);
      // The white body is drawn after the wick and hides the part of it that runs behind.
      g.setBrush(Qt::white);
      g.drawRect(9, 5, 4, 5);
      break;
    case 6:
      g.setRenderHint(QPainter::Antialiasing);
      g.setPen(QPen(ink, 1.5));
      g.drawPolyline(QPolygonF({QPointF(1, 12), QPointF(5, 6), QPointF(9, 9), QPointF(15, 2)}));
      break;
    default:
      // The range matches the 8 names: index 7 is "M1", 11 is kPeriods[4], "H1", and 14 is "W1".
      if (index >= 7 && index <= 14) {
        QFont f = g.font();
        f.setPixelSize(8);
        f.setBold(true);
        f.setStretch(QFont::SemiCondensed);
        g.setFont(f);
        g.setPen(ink);
        g.drawText(QRect(0, 0, kIconSize, kIconSize), Qt::AlignCenter, QString::fromLatin1(kPeriods[index - 7]));
      }
      break;
  }
  return p;
}

QPixmap BarImage(int index) {
  QPixmap p = Blank();
  QPainter g(&p);
  static const std::array<int, 5> sizes = {12, 10, 8, 6, 4};
  if (index == 0) {
    Document(g, Qt::white);
    g.setPen(QPen(QColor(0, 0, 160), 2));
    g.drawLine(9, 13, 15, 5);
  } else if (index == 1) {
    g.setPen(Qt::black);
    g.setBrush(Qt::white);
    g.drawRect(1, 1, 13, 13);
    g.setPen(QPen(QColor(0, 128, 0), 1));
    g.drawPolyline(QPolygon({QPoint(2, 12), QPoint(5, 8), QPoint(8, 10), QPoint(13, 3)}));
  } else if (index >= 2 && index <= 6) {
    // The green dot shrinks as the index grows: 2 gives a diameter of 12, 4 gives 8 and 6 gives 4.
    Dot(g, sizes[size_t(index - 2)], QColor(0, 200, 0));
  } else if (index == 7) {
    Dot(g, 10, QColor(230, 0, 0));
  }
  return p;
}

QPixmap ListImage(int index) {
  QPixmap p = Blank();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case 0:
      g.setPen(Qt::NoPen);
      g.setBrush(QColor(0, 0, 255));
      g.drawPolygon(QPolygon(
          {QPoint(8, 2), QPoint(14, 9), QPoint(10, 9), QPoint(10, 14), QPoint(6, 14), QPoint(6, 9), QPoint(2, 9)}));
      break;
    case 1:
      g.setPen(Qt::NoPen);
      g.setBrush(QColor(255, 0, 0));
      // The arrow of case 0 turned upside down, each y becoming 16 - y: the tip moves from 2 to 14
      // and the shoulders from 9 to 7.
      g.drawPolygon(QPolygon(
          {QPoint(8, 14), QPoint(14, 7), QPoint(10, 7), QPoint(10, 2), QPoint(6, 2), QPoint(6, 7), QPoint(2, 7)}));
      break;
    case 2: Dot(g, 6, QColor(0, 180, 0)); break;
    case 3: Envelope(g, QColor(200, 200, 200), true); break;
    case 4: Envelope(g, QColor(250, 220, 60), false); break;
    case 5: Document(g, QColor(200, 200, 200)); break;
    case 6: Document(g, QColor(250, 220, 60)); break;
    case 7: Document(g, QColor(90, 130, 230)); break;
    case 8:
      Document(g, QColor(120, 200, 120));
      g.setPen(QPen(Qt::red, 2));
      g.drawLine(11, 9, 11, 15);
      g.drawLine(8, 12, 14, 12);
      break;
    case 9: Document(g, QColor(160, 90, 200)); break;
    case 10: Document(g, QColor(140, 140, 40)); break;
    case 11:
      g.setPen(QPen(Qt::black, 2));
      g.drawLine(8, 2, 8, 14);
      break;
    case 12: Bell(g, false); break;
    case 13:
      Bell(g, false);
      // The red cross comes after the bell so that it lies on top, and needs its own pen because
      // Bell leaves its outline colour set.
      g.setPen(QPen(Qt::red, 2));
      g.drawLine(2, 2, 14, 14);
      g.drawLine(14, 2, 2, 14);
      break;
    case 14: Bell(g, true); break;
    default: break;
  }
  return p;
}

}  // namespace fw::ui
