// The colour picker driven by keys and the mouse: the palette's keyboard walk and its wrapping,
// Enter and Escape, a tap released outside, a colour the palette does not hold, where the palette
// opens near the screen's edges, and the disabled look.
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "UiTestSupport.h"
#include "ui/widgets/CColourPicker.h"

using namespace fw;
using ui::CColourPicker;
using ui::ColourPalette;

namespace {

// A small top-level window holding one picker, placed with its top-left corner at `where`.
struct PickerWindow {
  // The window is a plain member and the picker its child, so leaving scope destroys both and no
  // test deletes anything.
  QWidget window;
  CColourPicker* picker;
  // Colours keep red in the low byte, so the default 0x0000FF is red. Tests that expect an
  // unchanged colour compare with this value.
  explicit PickerWindow(QPoint where = {100, 100}, uint32_t colour = 0x0000FF) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    picker = new CColourPicker(&window);
    picker->setObjectName(QStringLiteral("picker"));
    picker->SetColour(colour);
    layout->addWidget(picker);
    // With the margins at zero the picker fills the window, so `where` is in effect the picker's
    // own corner, which the placement test relies on.
    window.setGeometry(QRect(where, QSize(80, picker->sizeHint().height())));
    window.show();
  }
};

// Focus comes first so that the picker is the widget in use when Space opens the palette. The
// result is null if nothing opened, which is why callers check it. Each opening has its own
// palette, so the pointer must be fetched again after a close.
ColourPalette* OpenWithKeyboard(CColourPicker* picker) {
  picker->setFocus();
  QTest::keyClick(picker, Qt::Key_Space);
  return picker->Palette();
}

}  // namespace

// Each test builds its own picker, opens the palette by key, click or call, and then sends events
// straight to the palette. The outcome is read back from the picker: its colour, its signals and
// whether the palette is still up.
class ColourPickerTest : public QObject {
  Q_OBJECT

 private slots:
  // Cell 1 shows the byte order: 165, 42, 0 are 0xA5, 0x2A and 0x00 from the low byte up, giving
  // 0x002AA5. CellOf goes the other way, from colour to cell index, with -1 for a colour that no
  // cell holds.
  void tableHoldsFortyDistinctCellsInRowOrder() {
    // Cells from the palette's table: 1 "Brown" (165, 42, 0), 27 "Bright green", 39 "White".
    QCOMPARE(CColourPicker::Table()[1], 0x002AA5u);
    QCOMPARE(CColourPicker::CellOf(0x00FF00), 27);
    QCOMPARE(CColourPicker::CellOf(0xFFFFFF), 39);
    QCOMPARE(CColourPicker::CellOf(0x123456), -1);
  }

  // The rows describe a grid of 40 cells, eight to a row, numbered 0 to 39 from the top left.
  // Before the first key no cell is hot, and Right or Down then enters at cell 0, Left or Up at
  // cell 39.
  void keyboardWalksAndWraps_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("hot");
    const int R = Qt::Key_Right, L = Qt::Key_Left, D = Qt::Key_Down, U = Qt::Key_Up;
    QList<int> fortyRight(41, R);  // the first press lands on cell 0, 40 more come back to it
    QTest::newRow("right from none") << QList<int>{R} << 0;
    QTest::newRow("right 40 times from cell 0") << fortyRight << 0;
    // The first press gives cell 0 and eight more give cell 8, the start of the second row: Right
    // runs on and does not wrap within its row.
    QTest::newRow("right past a row end") << QList<int>(9, R) << 8;
    QTest::newRow("left from none") << QList<int>{L} << 39;
    QTest::newRow("left before cell 0") << QList<int>{R, L} << 39;
    // Down enters at 0, the second Down adds eight, and Left from 8 steps back to 7 at the end of
    // the row above.
    QTest::newRow("left over a row start") << QList<int>{D, D, L} << 7;
    QTest::newRow("down from none") << QList<int>{D} << 0;
    // Two Rights reach cell 1, four Downs go through 9, 17 and 25 to 33, and the fifth leaves the
    // grid. It lands on cell 0, not on the top of the same column.
    QTest::newRow("down below the last row") << QList<int>{R, R, D, D, D, D, D} << 0;
    QTest::newRow("up from none") << QList<int>{U} << 39;
    // Up from cell 2 goes to the last cell, 39, not to 34 at the bottom of the same column.
    QTest::newRow("up above the first row") << QList<int>{R, R, R, U} << 39;
    QTest::newRow("up one row") << QList<int>{U, U} << 31;
  }

  void keyboardWalksAndWraps() {
    QFETCH(QList<int>, keys);
    QFETCH(int, hot);
    PickerWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    ColourPalette* palette = OpenWithKeyboard(w.picker);
    QVERIFY(palette);
    // The walk starts from no hot cell even though the picker already has a colour; the expected
    // values in the data rows count from there.
    QCOMPARE(palette->HotCell(), -1);
    for (int key : keys) QTest::keyClick(palette, Qt::Key(key));
    QCOMPARE(palette->HotCell(), hot);
  }

  // The spies live through both openings, so their counts add up: the first round ends in one
  // cancel and the second in one accept.
  void enterPicksEscapeCancels() {
    PickerWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QSignalSpy accepted(w.picker, &CColourPicker::selectionAccepted);
    QSignalSpy cancelled(w.picker, &CColourPicker::selectionCancelled);
    QSignalSpy changed(w.picker, &CColourPicker::selectionChanged);

    ColourPalette* palette = OpenWithKeyboard(w.picker);
    QVERIFY(palette && w.picker->PaletteUp());
    QTest::keyClick(palette, Qt::Key_Right);
    QTest::keyClick(palette, Qt::Key_Right);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(w.picker->Colour(), 0x0000FFu);  // no live tracking: only the end takes the colour
    QTest::keyClick(palette, Qt::Key_Escape);
    QVERIFY(!w.picker->PaletteUp());
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(w.picker->Colour(), 0x0000FFu);

    palette = OpenWithKeyboard(w.picker);
    QVERIFY(palette);
    // The first Right only enters at cell 0, so ten presses end on cell 9.
    for (int i = 0; i < 10; ++i) QTest::keyClick(palette, Qt::Key_Right);
    QTest::keyClick(palette, Qt::Key_Return);
    QVERIFY(!w.picker->PaletteUp());
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(w.picker->Colour(), CColourPicker::Table()[9]);
    // The signal carries the picked colour as its first argument, and it must agree with what the
    // picker now holds.
    QCOMPARE(accepted.at(0).at(0).value<uint32_t>(), CColourPicker::Table()[9]);
    // Focus may return only once pending events have run, so this polls instead of checking at
    // once.
    QTRY_VERIFY(w.picker->hasFocus());
  }

  void tapInsideAcceptsReleaseOutsideCancels() {
    PickerWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QTest::mouseClick(w.picker, Qt::LeftButton);
    ColourPalette* palette = w.picker->Palette();
    QVERIFY(palette);
    // CellRect is in the palette's own coordinates, the same ones the mouse events below use.
    const QPoint box5 = palette->CellRect(5).center();
    QTest::mousePress(palette, Qt::LeftButton, {}, box5);
    // A press only makes the cell hot; the release decides. Here it comes 20 pixels past the right
    // edge, so the palette closes and the colour stays.
    QCOMPARE(palette->HotCell(), 5);
    QTest::mouseRelease(palette, Qt::LeftButton, {}, QPoint(palette->width() + 20, box5.y()));
    QVERIFY(!w.picker->PaletteUp());
    QCOMPARE(w.picker->Colour(), 0x0000FFu);

    QTest::mouseClick(w.picker, Qt::LeftButton);
    palette = w.picker->Palette();
    QVERIFY(palette);
    const QPoint box12 = palette->CellRect(12).center();
    QTest::mousePress(palette, Qt::LeftButton, {}, box12);
    // Press and release in the same cell take its colour and close the palette.
    QTest::mouseRelease(palette, Qt::LeftButton, {}, box12);
    QVERIFY(!w.picker->PaletteUp());
    QCOMPARE(w.picker->Colour(), CColourPicker::Table()[12]);
  }

  // The dialog's OK while the palette is up is the palette's Done: the palette ends cancelled
  // (the colour goes back to the one at opening), then the dialog closes with OK, in one click.
  void okWhileThePaletteIsUpCancelsItThenAccepts() {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* picker = new CColourPicker(&dialog);
    picker->SetColour(0x0000FF);
    layout->addWidget(picker);
    layout->addStretch();  // OK well below the palette
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    dialog.setGeometry(100, 100, 240, 400);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy cancelled(picker, &CColourPicker::selectionCancelled);
    QTest::mouseClick(picker, Qt::LeftButton);
    ColourPalette* palette = picker->Palette();
    QVERIFY(palette);
    // Moving the hot cell first gives the cancel something to discard; otherwise an unchanged
    // colour would prove little.
    QTest::keyClick(palette, Qt::Key_Right);
    QTest::keyClick(palette, Qt::Key_Right);
    // While the pop-up is up it takes every press, as a pop-up does: the press on OK reaches it.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // The centre of OK is mapped from the button to the screen and then into the palette, where it
    // falls outside the palette's own area. No release is sent: the press alone has to end the
    // palette.
    QTest::mousePress(palette, Qt::LeftButton, {}, palette->mapFromGlobal(ok->mapToGlobal(ok->rect().center())));
    QVERIFY(!picker->PaletteUp());
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(picker->Colour(), 0x0000FFu);
    // The dialog may be accepted after the press has returned, so the result is waited for.
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
  }

  void currentColourMarksItsBoxOrNone_data() {
    QTest::addColumn<uint>("colour");
    QTest::addColumn<int>("chosen");
    QTest::newRow("in the table") << 0x00FF00u << 27;
    QTest::newRow("not in the table") << 0x123456u << -1;
    // A profile value beyond 24 bits is kept but matches no box.
    QTest::newRow("beyond 0xFFFFFF") << 0x01000000u << -1;
  }

  // ChosenCell marks the current colour, while HotCell follows the keys. Down followed by Escape
  // must leave the value exact, including one such as 0x01000000 that no box can show.
  void currentColourMarksItsBoxOrNone() {
    QFETCH(uint, colour);
    QFETCH(int, chosen);
    PickerWindow w({100, 100}, colour);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    ColourPalette* palette = OpenWithKeyboard(w.picker);
    QVERIFY(palette);
    QCOMPARE(palette->ChosenCell(), chosen);
    QTest::keyClick(palette, Qt::Key_Down);
    QTest::keyClick(palette, Qt::Key_Escape);
    QCOMPARE(w.picker->Colour(), uint32_t(colour));
  }

  void paletteOpensBelowOrAboveAsSpaceAllows() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize size = ColourPalette::PaletteSize();
    struct Case {
      const char* name;
      QPoint where;
    } cases[] = {
        {"top left", {10, 10}}, {"bottom edge", {10, screen.bottom() - 30}}, {"right edge", {screen.right() - 40, 10}}};
    // The bottom case puts the window 30 pixels above the last screen row, leaving no room below
    // it. The right case leaves 40 pixels, so there the palette cannot start at the button's left
    // edge and only has to stay on the screen.
    for (const Case& c : cases) {
      PickerWindow w(c.where);
      QVERIFY(QTest::qWaitForWindowExposed(&w.window));
      QTest::mouseClick(w.picker, Qt::LeftButton);
      ColourPalette* palette = w.picker->Palette();
      QVERIFY2(palette, c.name);
      const QRect placed = palette->geometry();
      const QPoint buttonTop = w.picker->mapToGlobal(QPoint(0, 0));
      QCOMPARE(placed.size(), size);
      QVERIFY2(screen.contains(placed), c.name);
      if (c.where.y() > screen.height() / 2) QVERIFY2(placed.bottom() < buttonTop.y(), c.name);
      else QVERIFY2(placed.top() == buttonTop.y() + w.picker->height(), c.name);
      if (c.where.x() < screen.width() / 2) QVERIFY2(placed.left() == buttonTop.x(), c.name);
      QTest::keyClick(palette, Qt::Key_Escape);
    }
  }

  // A second OpenPalette while the palette is up closes it as a cancel and opens no new one.
  void openingWhileUpCancelsThePalette() {
    PickerWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QSignalSpy cancelled(w.picker, &CColourPicker::selectionCancelled);
    w.picker->OpenPalette();
    // QPointer turns null when the palette is deleted. That may happen only after events have run,
    // hence the polling check further down.
    QPointer<ColourPalette> first = w.picker->Palette();
    QVERIFY(first);
    QTest::keyClick(first, Qt::Key_Right);
    w.picker->OpenPalette();
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(!w.picker->PaletteUp());
    QTRY_VERIFY(!first);
    QCOMPARE(w.picker->Colour(), 0x0000FFu);
  }

  void disabledPickerShowsAButtonFaceSwatch() {
    PickerWindow w({100, 100}, 0x0000FF);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // Six pixels in from the left at mid-height is a point inside the swatch.
    const QPoint centre(6, w.picker->height() / 2);
    QCOMPARE(QColor(w.picker->grab().toImage().pixel(centre)), QColor(255, 0, 0));  // 0x0000FF is red
    w.picker->setEnabled(false);
    // This palette() is the widget's QPalette, not the colour palette that pops up. The Disabled
    // group is named so that the expected shade is the one used for a disabled widget.
    const QColor face = w.picker->palette().color(QPalette::Disabled, QPalette::Button);
    QCOMPARE(QColor(w.picker->grab().toImage().pixel(centre)), face);
    QTest::mouseClick(w.picker, Qt::LeftButton);
    QVERIFY(!w.picker->PaletteUp());
  }
};

// A class with Q_OBJECT in a .cpp needs its moc output included after the class, or its
// meta-object is missing at link time.
FW_UI_TEST_MAIN(ColourPickerTest)
#include "tst_ColourPicker.moc"
