// "Alert on Level": which of a chart's indicators, which of its lines, which way and across what
// (a level, or another of its lines) an alert fires. The definition names the chart's symbol and period and copies the
// indicator's parameters, so the alert goes on after the chart closes. UI thread only.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <optional>

#include "drawings/IndicatorAlertsFile.h"
#include "inds/ChartModel.h"

namespace fw::ui {

class IndicatorAlertDialog : public QDialog {
  Q_OBJECT
 public:
  // `pane`: the pane to choose first (its position in the model), or −1 for the first indicator.
  IndicatorAlertDialog(inds::ChartModel& model, int pane, QWidget* parent);

  // The alert as chosen; none when no indicator is chosen or the level is not a number.
  std::optional<drawings::IndicatorAlertDef> Result() const;
  bool HasIndicators() const { return indicator_->count() > 0; }

 private:
  struct Choice {
    std::string name;
    std::string params;
    int lines = 1;
  };
  std::string symbol_;
  int32_t period_;
  std::vector<Choice> choices_;
  QComboBox* indicator_;
  QSpinBox* line_;
  QComboBox* direction_;
  QComboBox* against_;  // "Level", then the indicator's lines
  QLineEdit* level_;
};

}  // namespace fw::ui
