// The colour field of the indicator dialogs: a button with the colour as a swatch and a drop-down
// arrow that opens a palette of 40 colours below the button, or above it near the bottom of the
// screen. Colours are 0x00BBGGRR values. UI thread only.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <array>
#include <cstdint>

namespace fw::ui {

class ColourPalette;

class CColourPicker : public QPushButton {
  Q_OBJECT
 public:
  static constexpr int kColumns = 8;
  static constexpr int kRows = 5;
  static constexpr int kCells = kColumns * kRows;
  // The palette's colours, cell = row × 8 + column.
  static const std::array<uint32_t, kCells>& Table();
  // The first cell holding `colour`, or -1.
  static int CellOf(uint32_t colour);

  explicit CColourPicker(QWidget* parent = nullptr);
  ~CColourPicker() override;

  uint32_t Colour() const { return colour_; }
  void SetColour(uint32_t colour);
  // The palette window while it is up, else null.
  ColourPalette* Palette() const { return palette_; }
  bool PaletteUp() const { return palette_ != nullptr; }
  QRect ArrowRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // Opens the palette; when one is up, cancels it instead.
  void OpenPalette();

 signals:
  void paletteOpened(uint32_t colour);
  void selectionChanged(uint32_t colour);
  void paletteClosed(uint32_t colour);
  void selectionAccepted(uint32_t colour);
  void selectionCancelled(uint32_t colour);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class ColourPalette;
  void EndPalette(bool accepted, uint32_t colour);
  static int SwatchSide();

  uint32_t colour_;
  uint32_t openingColour_ = 0;
  QPointer<ColourPalette> palette_;
};

// The pop-up of 40 boxes. Keeps the pointer while it is up: a release outside cancels.
class ColourPalette : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBox = 18;
  static constexpr int kMargin = 2;

  ColourPalette(CColourPicker* picker, uint32_t current);
  int HotCell() const { return hot_; }
  int ChosenCell() const { return chosen_; }
  QRect CellRect(int cell) const;
  static QSize PaletteSize() { return {8 * kBox + 2 * kMargin, 5 * kBox + 2 * kMargin}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class CColourPicker;
  void SetHot(int cell);
  int CellAt(QPoint p) const;
  void End(bool accepted);

  QPointer<CColourPicker> picker_;
  uint32_t opening_;
  uint32_t chosenSoFar_;
  int hot_ = -1;
  int chosen_;
  bool ended_ = false;
};

// 0x00BBGGRR to a Qt colour and back.
QColor ColourOfRef(uint32_t ref);
uint32_t RefOfColour(const QColor& c);

}  // namespace fw::ui
