/*
 * Paints one number in a frame from stored settings. Each setter stores its field and asks for a
 * repaint; paintEvent then takes the string from Text() and the colour from TextColour(), and
 * stops after the frame when the string is empty.
 */
#include "ui/widgets/PriceBox.h"

#include <QPainter>

namespace fw::ui {

PriceBox::PriceBox(QWidget* parent) : QWidget(parent) { setMinimumHeight(20); }

void PriceBox::SetValue(double value) { value_ = value, update(); }
void PriceBox::SetDecimals(int decimals) { decimals_ = decimals, update(); }
void PriceBox::SetSignColouring(bool on) { signColouring_ = on, update(); }
void PriceBox::SetShowZero(bool on) { showZero_ = on, update(); }
void PriceBox::SetDirection(int direction) { direction_ = direction, update(); }

QString PriceBox::Text() const {
  // Tests the value, not its rounded form: 0.00001 at 4 decimals still shows "0.0000".
  if (value_ == 0 && !showZero_) return {};
  return QString::number(value_, 'f', std::max(0, decimals_));
}

QColor PriceBox::TextColour() const {
  const QColor normal = palette().color(QPalette::Text);
  // Sign colouring overrides the direction; zero keeps the palette's colour.
  if (signColouring_) return value_ > 0 ? QColor(0, 0, 255) : value_ < 0 ? QColor(255, 0, 0) : normal;
  return direction_ == 0 ? QColor(0, 0, 255) : direction_ == 1 ? QColor(255, 0, 0) : normal;
}

void PriceBox::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const QRect r = rect();
  g.fillRect(r, palette().base());
  g.setPen(palette().color(QPalette::Text));
  // A one-pixel outline falls one pixel past the rectangle's right and bottom, so it is shrunk to
  // stay inside.
  g.drawRect(r.adjusted(0, 0, -1, -1));
  const QString text = Text();
  if (text.isEmpty()) return;
  g.setPen(TextColour());
  g.drawText(r.adjusted(0, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace fw::ui
