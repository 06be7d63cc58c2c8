/*
 * Request runs the work at once while the timer is idle and otherwise only marks it pending for
 * the timeout. Each run restarts the timer, also one from Flush, so the next interval counts from
 * there.
 */
#include "ui/base/FrameGate.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace fw::ui {

int ScreenRefreshMs() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double hz = screen ? screen->refreshRate() : 0.0;
  // Written as a negation so that a NaN rate also takes the fallback.
  if (!(hz > 1.0)) return 16;
  // 60 Hz gives 16 ms and 144 Hz gives 6.
  return std::clamp(int(std::floor(1000.0 / hz)), 4, 50);
}

FrameGate::FrameGate(std::function<void()> work, QObject* parent, int intervalMs)
    : QObject(parent), work_(std::move(work)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(intervalMs > 0 ? intervalMs : ScreenRefreshMs());
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (pending_) Run();
  });
}

void FrameGate::Request() {
  if (timer_.isActive()) {
    pending_ = true;
    return;
  }
  Run();
}

void FrameGate::Flush() {
  if (pending_) Run();
}

void FrameGate::Run() {
  pending_ = false;
  ++runs_;
  // Started first: the work may request again, which must fold into the next interval.
  timer_.start();
  work_();
}

}  // namespace fw::ui
