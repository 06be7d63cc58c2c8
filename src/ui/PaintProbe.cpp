#include "ui/PaintProbe.h"

#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>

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
    return std::unique_ptr<PaintProbe>(new PaintProbe(f));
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
  shown_.resize(size_t(rows));
  for (int r = 0; r < rows; ++r) {
    const QString bid = model.Text(r, 1);
    if (bid == shown_[size_t(r)]) continue;
    shown_[size_t(r)] = bid;
    std::fprintf(file_, "P %lld %s %s\n", now, qPrintable(model.Text(r, 0)), qPrintable(bid));
  }
}

void PaintProbe::StartHeartbeat(QObject* owner) {
  auto* timer = new QTimer(owner);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, owner, [this] {
    std::fprintf(file_, "H %lld\n", NowNs());
    std::fflush(file_);
  });
  timer->start(50);
}

}  // namespace fw::ui
