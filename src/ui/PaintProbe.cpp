/*
 * Writes timestamped lines to the file named by the environment, through one process-wide probe
 * that is made on the first Get and closed at exit. Painted compares each row's bid text with the
 * text it last saw, the heartbeat writes a line per beat and flushes, and the chart request is
 * handed out once, after which AddIndicators fills the chart.
 */
#include "ui/PaintProbe.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "inds/ChartModel.h"
#include "inds/IndicatorFactory.h"
#include "ui/GridListCtrl.h"

namespace fw::ui {

namespace {
long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

PaintProbe* PaintProbe::Get() {
  static const std::unique_ptr<PaintProbe> probe = []() -> std::unique_ptr<PaintProbe> {
    const char* path = std::getenv("FW_PAINT_PROBE");
    if (!path || !*path) return nullptr;
    FILE* f = std::fopen(path, "w");
    if (!f) return nullptr;
    auto made = std::unique_ptr<PaintProbe>(new PaintProbe(f));
    // Kept within 0..20: "25" gives 20, and text that is no number gives 0, which still asks for a
    // chart but without indicators. Unset leaves -1, no chart.
    if (const char* chart = std::getenv("FW_PROBE_CHART")) made->chartPanes_ = std::clamp(std::atoi(chart), 0, 20);
    return made;
  }();
  return probe.get();
}

PaintProbe::~PaintProbe() { std::fclose(file_); }

void PaintProbe::Painted(const GridListModel& model) {
  const long long now = NowNs();
  if (first_) {
    std::fprintf(file_, "F %lld\n", now);
    first_ = false;
  }
  const int rows = model.rowCount();
  // New rows start with an empty text, so a row gets no P line until it has a bid.
  shown_.resize(size_t(rows));
  for (int r = 0; r < rows; ++r) {
    const QString bid = model.Text(r, 1);
    if (bid == shown_[size_t(r)]) continue;
    shown_[size_t(r)] = bid;
    std::fprintf(file_, "P %lld %s %s\n", now, qPrintable(model.Text(r, 0)), qPrintable(bid));
  }
}

bool PaintProbe::TakeChartRequest() {
  if (chartPanes_ < 0) return false;
  const bool asked = !chartTaken_;
  chartTaken_ = true;
  return asked;
}

void PaintProbe::AddIndicators(inds::ChartModel& model) {
  auto& factory = inds::IndicatorFactory::Instance();
  std::string name;
  int added = 0;
  // A kind that cannot be created or added does not count; the loop goes on to later kinds.
  for (int i = 0; added < chartPanes_ && factory.AvailableIndicator(i, name); ++i)
    if (auto pane = factory.CreateIndicator(name); pane && model.AddPane(std::move(pane))) ++added;
  model.Recalculate();
  std::fprintf(file_, "C %lld %d\n", NowNs(), added);
}

void PaintProbe::StartHeartbeat(QObject* owner) {
  auto* timer = new QTimer(owner);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, owner, [this] {
    std::fprintf(file_, "H %lld\n", NowNs());
    // This also writes out the F, P and C lines buffered since the last beat.
    std::fflush(file_);
  });
  timer->start(50);
}

}  // namespace fw::ui
