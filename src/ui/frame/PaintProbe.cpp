/*
 * Writes a timing trace of the Market Watch list and, if asked, opens one chart as extra load. The
 * event filter catches paints of the list's viewport, compares the model's bid texts with those
 * last written and logs the rows that differ. A timer on the same thread writes the heartbeats, so
 * a long gap between two of them means the thread was busy. The first non-empty bid queues the
 * chart, which is opened at most once, later, from the event loop.
 */
#include "ui/frame/PaintProbe.h"

#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "inds/ChartModel.h"
#include "inds/IndicatorFactory.h"
#include "ui/frame/CMainFrame.h"
#include "ui/widgets/GridListCtrl.h"

namespace fw::ui {

namespace {
long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

std::unique_ptr<PaintProbe> PaintProbe::FromEnvironment(CMainFrame& frame) {
  const char* path = std::getenv("FW_PAINT_PROBE");
  if (!path || !*path) return nullptr;
  FILE* f = std::fopen(path, "w");
  if (!f) return nullptr;
  const char* chart = std::getenv("FW_PROBE_CHART");
  // Text that is not a number counts as 0 and still opens a chart, without indicators; "35" is cut
  // to 20. Only an unset variable gives -1, which means no chart.
  const int panes = chart ? std::clamp(std::atoi(chart), 0, 20) : -1;
  return std::unique_ptr<PaintProbe>(new PaintProbe(f, panes, frame));
}

// Takes over the open file and closes it in the destructor. The frame must already have its Market
// Watch list, because the viewport is fetched here.
PaintProbe::PaintProbe(FILE* file, int chartPanes, CMainFrame& frame)
    : file_(file), chartPanes_(chartPanes), frame_(frame), viewport_(frame.MarketWatch()->List()->viewport()) {
  viewport_->installEventFilter(this);
  auto* timer = new QTimer(this);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, this, [this] {
    std::fprintf(file_, "H %lld\n", NowNs());
    // This flush also pushes out the paint and chart lines buffered since the last beat, so a
    // killed process loses little of the trace.
    std::fflush(file_);
  });
  timer->start(50);
}

PaintProbe::~PaintProbe() { std::fclose(file_); }

bool PaintProbe::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_ && event->type() == QEvent::Paint) Painted(frame_.MarketWatch()->List()->Model());
  // False lets the paint go on to the list; the filter runs before the viewport handles it, so the
  // logged time is that of the paint's start.
  return false;
}

void PaintProbe::Painted(const GridListModel& model) {
  const long long now = NowNs();
  if (first_) {
    std::fprintf(file_, "F %lld\n", now);
    first_ = false;
  }
  const int rows = model.rowCount();
  // Rows are compared by position. Resizing keeps the recorded texts, and a new row starts with an
  // empty one, so a row without a bid writes nothing until a price arrives.
  shown_.resize(size_t(rows));
  bool priced = false;
  for (int r = 0; r < rows; ++r) {
    const QString bid = model.Text(r, 1);
    priced = priced || !bid.isEmpty();
    if (bid == shown_[size_t(r)]) continue;
    shown_[size_t(r)] = bid;
    std::fprintf(file_, "P %lld %s %s\n", now, qPrintable(model.Text(r, 0)), qPrintable(bid));
  }
  // Not from inside the paint: the chart opens from the event loop.
  if (priced && chartPanes_ >= 0 && !chartTaken_) {
    // Set before the call is queued, so that another paint arriving first does not queue a second
    // chart.
    chartTaken_ = true;
    QTimer::singleShot(0, this, [this] { OpenChart(); });
  }
}

void PaintProbe::OpenChart() {
  market::MarketWatchEntry e;
  if (!frame_.Context().securities.EntryAt(0, e)) return;
  ChartWindow* chart = frame_.Charts()->Open(e.Symbol());
  inds::ChartModel& model = chart->Model();
  inds::IndicatorFactory& factory = frame_.Context().indicators;
  std::string name;
  int added = 0;
  // The index moves past kinds that cannot be created or added, while only panes really added
  // count. The loop therefore also ends when the factory runs out of kinds, and the "C" line gives
  // the number reached.
  for (int i = 0; added < chartPanes_ && factory.AvailableIndicator(i, name); ++i)
    if (auto pane = factory.CreateIndicator(name); pane && model.AddPane(std::move(pane))) ++added;
  // One calculation after the last pane serves them all, and the time written next includes it.
  model.Recalculate();
  std::fprintf(file_, "C %lld %d\n", NowNs(), added);
}

}  // namespace fw::ui
