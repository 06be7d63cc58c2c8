// The price field of the order dialogs: a framed, right-aligned number coloured by its sign or
// by the direction of the last change. UI thread only.
#pragma once

#include <QWidget>

namespace fw::ui {

class PriceBox : public QWidget {
  Q_OBJECT
 public:
  explicit PriceBox(QWidget* parent = nullptr);

  void SetValue(double value);
  void SetDecimals(int decimals);
  void SetSignColouring(bool on);
  void SetShowZero(bool on);
  void SetDirection(int direction);  // 0 up, 1 down, 2 none

  // What the box shows: empty for a hidden zero.
  QString Text() const;
  QColor TextColour() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_ = 0;
  int decimals_ = 4;
  bool signColouring_ = false;
  bool showZero_ = false;
  int direction_ = 2;
};

}  // namespace fw::ui
