/*
 * A button that shows a colour and drops down a palette of fixed colours to choose from.
 * OpenPalette() creates the pop-up; moving over its cells by mouse or keys runs SetHot(), which
 * reports a provisional colour through the picker's selectionChanged. End() finishes the palette
 * once, as accepted or cancelled, and hands the colour to EndPalette(), which stores it and emits
 * paletteClosed followed by the accepted or cancelled signal. Colours travel as 32-bit values with
 * red in the lowest byte, and a cell's number is its index in Table().
 */
#include "ui/widgets/CColourPicker.h"

#include <QAbstractButton>
#include <QApplication>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <qdrawutil.h>

namespace fw::ui {

namespace {

constexpr uint32_t kAutomatic = 0xFF000000u;  // the "automatic" colour: drawn as button face
constexpr int kBorder = 1;

// Red is the lowest byte and the top byte stays zero: Rgb(255, 104, 32) is 0x002068FF.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace

// The top byte is ignored, so kAutomatic would come out as black; the button's paintEvent() tests
// for it before converting.
QColor ColourOfRef(uint32_t ref) { return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF)); }

uint32_t RefOfColour(const QColor& c) { return Rgb(uint32_t(c.red()), uint32_t(c.green()), uint32_t(c.blue())); }

const std::array<uint32_t, CColourPicker::kCells>& CColourPicker::Table() {
  // The order is the layout: cells are filled row by row, so moving an entry moves its cell.
  static const std::array<uint32_t, kCells> table = {
      Rgb(0, 0, 0),       Rgb(165, 42, 0),    Rgb(0, 64, 64),     Rgb(0, 85, 0),      Rgb(0, 0, 94),
      Rgb(0, 0, 139),     Rgb(75, 0, 130),    Rgb(40, 40, 40),    Rgb(139, 0, 0),     Rgb(255, 104, 32),
      Rgb(139, 139, 0),   Rgb(0, 147, 0),     Rgb(56, 142, 142),  Rgb(0, 0, 255),     Rgb(123, 123, 192),
      Rgb(102, 102, 102), Rgb(255, 0, 0),     Rgb(255, 173, 91),  Rgb(50, 205, 50),   Rgb(60, 179, 113),
      Rgb(127, 255, 212), Rgb(125, 158, 192), Rgb(128, 0, 128),   Rgb(127, 127, 127), Rgb(255, 192, 203),
      Rgb(255, 215, 0),   Rgb(255, 255, 0),   Rgb(0, 255, 0),     Rgb(64, 224, 208),  Rgb(192, 255, 255),
      Rgb(72, 0, 72),     Rgb(192, 192, 192), Rgb(255, 228, 225), Rgb(210, 180, 140), Rgb(255, 255, 224),
      Rgb(152, 251, 152), Rgb(175, 238, 238), Rgb(104, 131, 139), Rgb(230, 230, 250), Rgb(255, 255, 255)};
  return table;
}

int CColourPicker::CellOf(uint32_t colour) {
  const auto& t = Table();
  for (int i = 0; i < kCells; ++i)
    if (t[size_t(i)] == colour) return i;
  // Not a palette colour, which includes kAutomatic because table entries have a zero top byte;
  // the palette then opens with no cell marked as chosen.
  return -1;
}

CColourPicker::CColourPicker(QWidget* parent)
    : QPushButton(parent), colour_(RefOfColour(palette().color(QPalette::Button))) {
  // Enter belongs to the dialog's OK button; Space and Alt+Down open the palette.
  setAutoDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QPushButton::clicked, this, &CColourPicker::OpenPalette);
}

// The palette's parent is the window, not this button, so it could otherwise stay alive after the
// picker.
CColourPicker::~CColourPicker() { delete palette_.data(); }

// Emits nothing. If the palette is up, EndPalette() will overwrite the value set here.
void CColourPicker::SetColour(uint32_t colour) {
  colour_ = colour;
  update();
}

int CColourPicker::SwatchSide() { return std::max(5 * kBorder, 16); }

QSize CColourPicker::sizeHint() const {
  const int s = SwatchSide();
  return {std::max(2 * kBorder + 2 * s, 48), s + 2 * kBorder};
}

QRect CColourPicker::ArrowRect() const {
  const int s = SwatchSide();
  return {width() - s, 0, s, height()};
}

void CColourPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect all = rect().adjusted(0, 0, -1, -1);
  p.setPen(Qt::black);
  p.setBrush(palette().color(QPalette::Base));
  p.drawRect(all);

  const bool pressed = PaletteUp();
  const QRect arrow = ArrowRect();
  qDrawShadePanel(&p, arrow, palette(), pressed, 1, &palette().brush(QPalette::Button));
  QStyleOption arrowOption;
  arrowOption.initFrom(this);
  arrowOption.rect = arrow.adjusted(3, 3, -3, -3).translated(pressed ? 1 : 0, pressed ? 1 : 0);
  if (!isEnabled()) arrowOption.state &= ~QStyle::State_Enabled;
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrowOption, &p, this);

  // Leaves out the border and the arrow: a button of 48 by 18 has a swatch 28 wide and 14 high.
  const QRect swatch = rect().adjusted(2 * kBorder, 2 * kBorder, -2 * kBorder - arrow.width(), -2 * kBorder);
  const bool plain = !isEnabled() || colour_ == kAutomatic;
  p.fillRect(swatch, plain ? palette().color(QPalette::Button) : ColourOfRef(colour_));
  if (pressed || hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = swatch.adjusted(-1, -1, 1, 1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

void CColourPicker::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_F4) {
    OpenPalette();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void CColourPicker::OpenPalette() {
  // A palette still up is cancelled and this call ends there: a new pop-up opened at once would be
  // closed again by the window activation that the old one's closing brings.
  if (palette_) {
    palette_->End(false);
    return;
  }
  openingColour_ = colour_;
  palette_ = new ColourPalette(this, colour_);
  const QSize size = ColourPalette::PaletteSize();
  QRect place(mapToGlobal(QPoint(0, height())), size);
  const QScreen* s = screen();
  // Without a screen the palette's own rectangle stands in, so the right and bottom tests move
  // nothing.
  const QRect desk = s ? s->geometry() : QRect(place.topLeft(), size);
  if (place.right() > desk.right()) place.moveRight(desk.right());
  if (place.left() < 0) place.moveLeft(0);
  // Not enough room below: the palette's bottom meets the button's top.
  if (place.bottom() > desk.bottom()) place.moveBottom(mapToGlobal(QPoint(0, 0)).y() - 1);
  palette_->setGeometry(place);
  palette_->show();
  palette_->activateWindow();
  palette_->setFocus();
  update();
  emit paletteOpened(colour_);
}

void CColourPicker::EndPalette(bool accepted, uint32_t colour) {
  // Cleared before the signals go out, so a slot that calls OpenPalette() gets a new palette
  // instead of ending the old one again.
  palette_ = nullptr;
  colour_ = colour;
  update();
  setFocus();
  emit paletteClosed(colour);
  if (accepted) emit selectionAccepted(colour);
  else emit selectionCancelled(colour);
}

ColourPalette::ColourPalette(CColourPicker* picker, uint32_t current)
    : QWidget(picker->window(), Qt::Popup),
      picker_(picker),
      opening_(current),
      chosenSoFar_(current),
      chosen_(CColourPicker::CellOf(current)) {
  setObjectName(QStringLiteral("colourPalette"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The press that closes the palette is handled here (above), never delivered a second time.
  setAttribute(Qt::WA_NoMouseReplay);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves would arrive only while a button is held, and cells would not light up
  // under the pointer.
  setMouseTracking(true);
}

QRect ColourPalette::CellRect(int cell) const {
  return {kMargin + (cell % CColourPicker::kColumns) * kBox, kMargin + (cell / CColourPicker::kColumns) * kBox, kBox,
          kBox};
}

int ColourPalette::CellAt(QPoint p) const {
  // Tested first because integer division rounds toward zero: a point one pixel inside the left
  // margin would otherwise count as column 0.
  if (p.x() < kMargin || p.y() < kMargin) return -1;
  const int column = (p.x() - kMargin) / kBox;
  const int row = (p.y() - kMargin) / kBox;
  if (column >= CColourPicker::kColumns || row >= CColourPicker::kRows) return -1;
  return row * CColourPicker::kColumns + column;
}

void ColourPalette::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  for (int cell = 0; cell < CColourPicker::kCells; ++cell) {
    const QRect box = CellRect(cell);
    // The hot cell is drawn raised and the chosen one sunken; a cell that is both shows as hot.
    const bool markChosen = cell == chosen_ && cell != hot_;
    p.fillRect(box, pal.color(markChosen ? QPalette::Light : QPalette::Button));
    if (cell == hot_) qDrawShadePanel(&p, box, pal, false, 1);
    if (markChosen) qDrawShadePanel(&p, box, pal, true, 1);
    const QRect swatch = box.adjusted(kMargin + 1, kMargin + 1, -kMargin - 1, -kMargin - 1);
    p.fillRect(swatch, ColourOfRef(CColourPicker::Table()[size_t(cell)]));
    p.setPen(pal.color(QPalette::Dark));
    p.setBrush(Qt::NoBrush);
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
  }
  qDrawShadePanel(&p, rect(), pal, false, kMargin);
}

// Needs a valid cell number, since it indexes the table; the mouse handlers drop CellAt()'s -1
// first. Returning early for the same cell keeps selectionChanged to one signal per change.
void ColourPalette::SetHot(int cell) {
  if (cell == hot_) return;
  hot_ = cell;
  update();
  chosenSoFar_ = CColourPicker::Table()[size_t(cell)];
  if (picker_) emit picker_->selectionChanged(chosenSoFar_);
}

void ColourPalette::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // A press outside ends the palette as cancelled. The handheld's Done for the palette is the
  // dialog's OK here: one press on it cancels the palette and then gives the dialog its OK (as
  // it does for any other button of the dialog under the press).
  if (!rect().contains(at)) {
    // Looked up before End() closes the palette, and held in a guarded pointer because slots run
    // by End() may destroy the button. The click is queued, so it runs after this handler has
    // returned.
    QPointer<QAbstractButton> button =
        qobject_cast<QAbstractButton*>(QApplication::widgetAt(event->globalPosition().toPoint()));
    End(false);
    if (button && picker_ && button->window() == picker_->window() && button->isEnabled())
      QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    return;
  }
  const int cell = CellAt(at);
  if (cell >= 0) SetHot(cell);
}

void ColourPalette::mouseMoveEvent(QMouseEvent* event) {
  const int cell = CellAt(event->position().toPoint());
  if (cell >= 0 && rect().contains(event->position().toPoint())) SetHot(cell);
}

// Releasing inside accepts the last hot colour even over the margin, or the opening colour if no
// cell was hot; dragging out and releasing cancels. After a press outside, End() has already run
// and this does nothing.
void ColourPalette::mouseReleaseEvent(QMouseEvent* event) { End(rect().contains(event->position().toPoint())); }

void ColourPalette::keyPressEvent(QKeyEvent* event) {
  constexpr int last = CColourPicker::kCells - 1;
  constexpr int columns = CColourPicker::kColumns;
  switch (event->key()) {
    // The arrows wrap: Right on the last cell goes to 0, Left on 0 to the last, Down past the end
    // to 0 and Up from the top row to the last. With no hot cell, Right and Down start at 0, Left
    // and Up at the last.
    case Qt::Key_Right: SetHot(hot_ < 0 || hot_ == last ? 0 : hot_ + 1); return;
    case Qt::Key_Left: SetHot(hot_ <= 0 ? last : hot_ - 1); return;
    case Qt::Key_Down: SetHot(hot_ < 0 || hot_ + columns > last ? 0 : hot_ + columns); return;
    case Qt::Key_Up: SetHot(hot_ < 0 || hot_ - columns < 0 ? last : hot_ - columns); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: End(true); return;
    case Qt::Key_Escape: End(false); return;
    default: QWidget::keyPressEvent(event);
  }
}

void ColourPalette::closeEvent(QCloseEvent* event) {
  // Closed from outside (a tap elsewhere, the window going away): cancelled.
  if (!ended_) End(false);
  event->accept();
}

void ColourPalette::End(bool accepted) {
  if (ended_) return;
  // Set before the calls below, because close() sends a close event and the picker's slots may
  // close the palette too; either could come back here.
  ended_ = true;
  if (!accepted) chosenSoFar_ = opening_;
  if (picker_) picker_->EndPalette(accepted, chosenSoFar_);
  close();
}

}  // namespace fw::ui
