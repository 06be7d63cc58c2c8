// The properties of one drawing: colour, width, line style, text, Fibonacci levels, locked and
// hidden. The dialog edits a copy; Result() is the object as the user left it. UI thread only.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <optional>
#include <vector>

#include "drawings/Drawing.h"
#include "ui/widgets/CColourPicker.h"

namespace fw::ui {

class DrawingPropertiesDialog : public QDialog {
  Q_OBJECT
 public:
  DrawingPropertiesDialog(const drawings::Drawing& drawing, QWidget* parent);

  drawings::Drawing Result() const;

  // "0, 23.6, 38.2" as fractions; none when a value is not a number within the file's limits.
  static std::optional<std::vector<double>> ParseLevels(const QString& text);
  static QString LevelsText(const std::vector<double>& levels);

 private:
  drawings::Drawing drawing_;
  CColourPicker* colour_;
  QSpinBox* width_;
  QComboBox* style_;
  QLineEdit* text_;
  QLineEdit* levels_;
  QCheckBox* locked_;
  QCheckBox* hidden_;
};

}  // namespace fw::ui
