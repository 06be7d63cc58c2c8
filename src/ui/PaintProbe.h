// A measuring aid for the feed harness, off unless FW_PAINT_PROBE names a file: each price that
// Market Watch paints anew ("P <ns> <symbol> <bid>"), the first paint ("F <ns>") and a 50 ms
// heartbeat of the UI thread ("H <ns>"), times from the monotonic clock. With FW_PROBE_CHART=N
// the first prices also open a chart with N indicators ("C <ns> <panes>"). UI thread only.
#pragma once

#include <QString>
#include <cstdio>
#include <vector>

class QObject;

namespace fw::inds {
class ChartModel;
}

namespace fw::ui {

class GridListModel;

class PaintProbe {
 public:
  // The probe of the process, or null when FW_PAINT_PROBE is unset.
  static PaintProbe* Get();

  // After a paint of Market Watch: the rows whose bid differs from the one last recorded.
  void Painted(const GridListModel& model);
  // Starts the heartbeat on `owner`'s thread.
  void StartHeartbeat(QObject* owner);
  // True once, when a chart is asked for.
  bool TakeChartRequest();
  // Adds the first `FW_PROBE_CHART` kinds of the indicator table to `model`; records the panes.
  void AddIndicators(inds::ChartModel& model);

  ~PaintProbe();

 private:
  explicit PaintProbe(FILE* file) : file_(file) {}

  FILE* file_;
  bool first_ = true;
  int chartPanes_ = -1;  // indicators of the chart to open, -1 for none
  bool chartTaken_ = false;
  std::vector<QString> shown_;  // bid text per row as last recorded
};

}  // namespace fw::ui
