// "Alert": edits a copy of one alert (symbol, condition, value or time, sound, timeout, limit,
// enabled). OK keeps the dialog open while the limit or the value does not read. UI thread only.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "alerts/AlertTable.h"
#include "market/SecuritiesDatabase.h"
#include "ui/widgets/FullScreenDialog.h"

namespace fw::ui {

class AlertDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  AlertDialog(const alerts::Alert& alert, market::SecuritiesDatabase& securities, QWidget* parent);

  const alerts::Alert& Result() const { return alert_; }
  void accept() override;

 private:
  alerts::Alert alert_;
  QComboBox* symbol_;
  QComboBox* condition_;
  QLineEdit* value_;
  QComboBox* event_;
  QComboBox* timeout_;
  QComboBox* limit_;
  QCheckBox* enabled_;
};

// The sound names of the sounds folder (its *.wav files, cut at the last dot), sorted.
QStringList SoundNames();

}  // namespace fw::ui
