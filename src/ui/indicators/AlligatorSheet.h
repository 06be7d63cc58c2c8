// The Alligator's property sheet: "Parameters", "Moving Averages" and "Colors" pages; the values
// of all three are stored when the sheet is confirmed. UI thread only.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>

#include "inds/Alligator.h"
#include "ui/widgets/CColourPicker.h"

namespace fw::ui {

class AlligatorSheet : public QDialog {
  Q_OBJECT
 public:
  AlligatorSheet(inds::Alligator& alligator, QWidget* parent);
  QTabWidget* Pages() const { return pages_; }
  void accept() override;

 private:
  inds::Alligator& alligator_;
  QTabWidget* pages_;
  QLineEdit* periods_[3];
  QLineEdit* shifts_[3];
  CColourPicker* colours_[3];
  QComboBox* method_;
  QComboBox* price_;
};

}  // namespace fw::ui
