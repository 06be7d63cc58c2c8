// "Indicators": the modeless dialog of one chart window through which the user adds, edits and
// removes the chart's indicators. Closing it tells the chart window (command 139), which then
// lays out, recalculates and repaints. UI thread only.
#pragma once

#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "inds/ChartModel.h"
#include "inds/IndicatorFactory.h"
#include "ui/widgets/FullScreenDialog.h"

namespace fw::ui {

class IndicatorsDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  // The kinds offered and made come from `factory`.
  IndicatorsDialog(inds::ChartModel& model, inds::IndicatorFactory& factory, QWidget* parent);

  // Fills "Selected:" from the chart's panes, the price pane left out.
  void FillSelected();
  void Insert();
  void EditSelected();
  void RemoveSelected();

 signals:
  // The dialog is closing; the chart window forgets it.
  void closed();

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  inds::ChartModel& model_;
  inds::IndicatorFactory& factory_;
  QListWidget* available_;
  QListWidget* selected_;
  bool closing_ = false;
};

}  // namespace fw::ui
