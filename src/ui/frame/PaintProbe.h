// A measuring aid for the feed harness, present only when FW_PAINT_PROBE names a file: each price
// that Market Watch paints anew ("P <ns> <symbol> <bid>"), the first paint ("F <ns>") and a 50 ms
// heartbeat of the UI thread ("H <ns>"), times from the monotonic clock. With FW_PROBE_CHART=N the
// first prices also open a chart with N indicators ("C <ns> <panes>"). It watches the main window
// from outside (an event filter); the windows know nothing of it. UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <cstdio>
#include <memory>
#include <vector>

namespace fw::ui {

class CMainFrame;
class GridListModel;

class PaintProbe : public QObject {
 public:
  // The probe the environment asks for, watching `frame`; null when FW_PAINT_PROBE is unset or
  // its file cannot be written.
  static std::unique_ptr<PaintProbe> FromEnvironment(CMainFrame& frame);
  ~PaintProbe() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PaintProbe(FILE* file, int chartPanes, CMainFrame& frame);
  // A paint of Market Watch: the rows whose bid differs from the one last recorded.
  void Painted(const GridListModel& model);
  // Opens the chart of Market Watch's first symbol with the first `chartPanes_` indicator kinds.
  void OpenChart();

  FILE* file_;
  const int chartPanes_;  // indicators of the chart to open, -1 for none
  CMainFrame& frame_;
  QObject* viewport_;
  bool first_ = true;
  bool chartTaken_ = false;
  std::vector<QString> shown_;  // bid text per row as last recorded
};

}  // namespace fw::ui
