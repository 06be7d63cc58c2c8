// The desktop main window's chart area: any number of charts as tabs or as tiled and cascaded
// sub-windows, and a hint in their place when none is open. UI thread only.
#pragma once

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QStackedLayout>
#include <QWidget>

namespace fw::ui {

class ChartWindow;

class ChartArea : public QWidget {
  Q_OBJECT
 public:
  explicit ChartArea(QWidget* parent = nullptr);
  ~ChartArea() override;

  QMdiArea* Mdi() const { return mdi_; }
  QLabel* Hint() const { return hint_; }
  // Takes `chart` into a sub-window of its own and shows it; the sub-window closes with the chart.
  QMdiSubWindow* Add(ChartWindow* chart);
  // The chart of the active sub-window (the current tab), or null.
  ChartWindow* Active() const;
  // The sub-window that holds `chart`, or null.
  QMdiSubWindow* WindowOf(const ChartWindow* chart) const;
  void Activate(ChartWindow* chart);
  // Tabs (the default) or free sub-windows.
  void SetTabbed(bool tabbed);
  bool Tabbed() const { return mdi_->viewMode() == QMdiArea::TabbedView; }
  void Tile();
  void Cascade();
  // Shows the hint when no chart is left, the charts otherwise (from the event loop).
  void UpdateHint();

 signals:
  // The active chart changed (null: none).
  void activeChanged(ChartWindow* chart);
  // Tabs or free sub-windows.
  void tabbedChanged(bool tabbed);

 private:
  QStackedLayout* stack_;
  QLabel* hint_;
  QMdiArea* mdi_;
  void ShowHintOrCharts();
  bool hintPending_ = false;
  QSet<QObject*> closing_;  // sub-windows whose chart closed, deleted later
};

}  // namespace fw::ui
