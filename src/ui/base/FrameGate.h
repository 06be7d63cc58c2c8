// Merges bursts of updates into at most one run per screen refresh: the first request after a
// quiet interval runs at once (a lone tick is shown without delay), later ones inside the
// interval are folded into a single run when it ends. UI thread only.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace fw::ui {

class FrameGate : public QObject {
  Q_OBJECT
 public:
  // `intervalMs` 0 takes the primary screen's refresh period (16 ms when unknown).
  explicit FrameGate(std::function<void()> work, QObject* parent = nullptr, int intervalMs = 0);

  void Request();
  // Runs a folded request now instead of at the end of the interval (a rebuild that cannot wait).
  void Flush();
  int IntervalMs() const { return timer_.interval(); }
  // How many times the work ran.
  int Runs() const { return runs_; }

 private:
  void Run();

  std::function<void()> work_;
  QTimer timer_;
  bool pending_ = false;
  int runs_ = 0;
};

// The refresh period of the primary screen in milliseconds, kept within 4..50.
int ScreenRefreshMs();

}  // namespace fw::ui
