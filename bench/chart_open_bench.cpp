// Opening a chart from a 200,000-bar .hst to its first painted frame: a fresh HistoryCenter, the
// model opened on the series (the file read), laid out on an 800 x 600 client, recalculated and
// painted once with candles and the Moving Average, Alligator, Parabolic SAR, Fractals, MACD and
// RSI panes. Once on a canvas that only counts calls (the model's own work), and, with the Qt
// terminal in the build, once into the 800 x 600 back buffer through the Qt canvas.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Bar.h"
#include "core/Files.h"
#include "core/InstallFolder.h"
#include "history/HistoryCenter.h"
#include "history/HstFile.h"
#include "inds/Canvas.h"
#include "inds/ChartModel.h"
#include "inds/IndicatorFactory.h"
#include "market/SecuritiesDatabase.h"
#include "support/RandomWalk.h"

#ifdef FW_BENCH_QT
#include <QImage>

#include "BenchGui.h"
#include "ui/base/FrameRecording.h"
#include "ui/base/LayeredPicture.h"
#include "ui/base/QtCanvas.h"
#endif

namespace {

using namespace fw;

constexpr int32_t kFileBars = 200000;

class CountingCanvas : public inds::Canvas {
 public:
  int64_t calls = 0;
  void SelectPen(inds::PenStyle, int32_t, uint32_t) override { ++calls; }
  void SelectBrush(uint32_t) override { ++calls; }
  void SelectFont(const std::string&, int32_t) override { ++calls; }
  void SetTextColour(uint32_t) override { ++calls; }
  void SetBackgroundColour(uint32_t) override { ++calls; }
  void SetOpaqueText(bool) override { ++calls; }
  void MoveTo(int32_t, int32_t) override { ++calls; }
  void LineTo(int32_t, int32_t) override { ++calls; }
  void Rectangle(const inds::PaneRect&) override { ++calls; }
  void Ellipse(const inds::PaneRect&) override { ++calls; }
  void FillRect(const inds::PaneRect&, uint32_t) override { ++calls; }
  void Text(int32_t, int32_t, const std::string&) override { ++calls; }
  inds::TextSize MeasureText(const std::string& t) override { return {int32_t(t.size()) * 5, 11}; }
  void SetClip(const inds::PaneRect&) override { ++calls; }
  void ClearClip() override { ++calls; }
};

std::filesystem::path MakeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fwchart.XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  std::filesystem::path p = pattern;
  for (const char* sub : {"profiles", "bases", "logs"}) std::filesystem::create_directory(p / sub);
  core::SetInstallFolder(p);
  return p;
}

core::SymbolRecord Eurusd() {
  core::SymbolRecord r;
  r.SetText(core::SymbolRecord::kName, 12, "EURUSD");
  r.SetI32(core::SymbolRecord::kSymbolIndex, 1);
  r.SetI32(core::SymbolRecord::kDigits, 4);
  r.SetF64(core::SymbolRecord::kContractSize, 100000.0);
  return r;
}

// A random walk of hourly bars from 2000-01-01.
std::vector<core::Bar> Walk(int32_t count) {
  return test::RandomWalk(
      count,
      {.firstTime = 946684800, .seconds = 3600, .move = 0.002, .wick = 0.0009, .volumeBase = 10, .volumeSpan = 90});
}

// EURUSD60.hst with a random walk of kFileBars hourly bars.
void WriteSeries(const std::filesystem::path& bases) {
  std::vector<uint8_t> bytes(history::hst_layout::kHeaderSize + size_t(kFileBars) * core::bar_layout::kSize, 0);
  history::FillHstHeader(bytes.data(), "EURUSD", 60);
  const std::vector<core::Bar> bars = Walk(kFileBars);
  for (size_t i = 0; i < bars.size(); ++i)
    core::WriteBar(bytes.data() + history::hst_layout::kHeaderSize + i * core::bar_layout::kSize, bars[i]);
  core::WriteFileAtomically(bases / "EURUSD60.hst", bytes);
}

// A chart model on EURUSD H1 whose series holds `bars`, merged as the history thread merges a
// download.
struct DownloadedChart {
  std::filesystem::path folder = MakeFolder();
  market::SecuritiesDatabase db{folder / "profiles"};
  history::HistoryCenter center{db, folder / "bases"};
  inds::ChartModel model{center, db};

  explicit DownloadedChart(const std::vector<core::Bar>& bars) {
    db.ReplaceSymbols({Eurusd()});
    model.InitModel("EURUSD", 60);
    const auto job = center.NextDownload(bars.back().time);
    if (!job || !center.FinishDownload(job->series, bars.data(), int(bars.size()))) std::abort();
  }
  ~DownloadedChart() { std::filesystem::remove_all(folder); }
};

void AddChartIndicators(inds::ChartModel& model) {
  for (const char* kind : {"Moving Average", "Alligator", "Parabolic SAR", "Fractals", "MACD", "RSI"})
    model.AddPane(inds::MakeIndicatorKind(kind));
}

// `paint(model)` paints the first frame and returns the canvas calls it made (0 when not counted).
template <class Paint>
void OpenChartToFirstFrame(benchmark::State& state, Paint paint) {
  const auto folder = MakeFolder();
  WriteSeries(folder / "bases");
  market::SecuritiesDatabase db(folder / "profiles");
  db.ReplaceSymbols({Eurusd()});
  int32_t bars = 0;
  int64_t calls = 0;
  for (auto _ : state) {
    history::HistoryCenter center(db, folder / "bases");
    inds::ChartModel model(center, db);
    model.InitModel("EURUSD", 60);
    AddChartIndicators(model);
    model.SetChartType(1);
    model.Layout({0, 0, 800, 600}, true);
    model.Recalculate();
    model.ScrollTo(inds::ChartModel::kNewest);
    calls = paint(model);
    bars = model.Record().barCount;
    benchmark::DoNotOptimize(calls);
  }
  state.counters["bars_shown"] = bars;
  if (calls > 0) state.counters["canvas_calls"] = double(calls);
  std::filesystem::remove_all(folder);
}

void BM_OpenChartToFirstFrame(benchmark::State& state) {
  OpenChartToFirstFrame(state, [](inds::ChartModel& model) {
    CountingCanvas canvas;
    model.Paint(canvas);
    return canvas.calls;
  });
}
BENCHMARK(BM_OpenChartToFirstFrame)->Unit(benchmark::kMillisecond);

#ifdef FW_BENCH_QT
// The same, painted into a fresh back buffer as the window's first paint does.
void BM_OpenChartToFirstFrameQt(benchmark::State& state) {
  bench::StartGui();
  OpenChartToFirstFrame(state, [](inds::ChartModel& model) {
    QImage image;
    ui::EnsureBackBuffer(image, QSize(800, 600), 1.0);
    {
      ui::QtCanvas canvas(image);
      model.Paint(canvas);
    }
    benchmark::DoNotOptimize(image.constBits());
    return int64_t(0);
  });
}
BENCHMARK(BM_OpenChartToFirstFrameQt)->Unit(benchmark::kMillisecond);

// One tick on the chart's symbol as the window handles it (the series polled, the panes
// recalculated, scrolled to the newest bar) and the frame painted through the Qt canvas: 5,000
// hourly bars, 800 x 600, candles at zoom 1 with the six indicators. recorded:1 paints as the
// chart window does, only where the frame differs from the last one; recorded:0 paints it whole.
void BM_TickRepaintChartQt(benchmark::State& state) {
  bench::StartGui();
  const std::vector<core::Bar> bars = Walk(5000);
  DownloadedChart chart(bars);
  inds::ChartModel& model = chart.model;
  AddChartIndicators(model);
  model.SetChartType(1);
  model.SetZoom(1);
  model.Layout({0, 0, 800, 600}, true);
  model.Recalculate();
  model.ScrollTo(inds::ChartModel::kNewestAlways);
  QImage image;
  ui::EnsureBackBuffer(image, QSize(800, 600), 1.0);
  const int32_t last = bars.back().time;
  const double close = bars.back().close;
  const bool recorded = state.range(0) != 0;
  ui::FrameRecording frame;
  int64_t painted = 0;
  int i = 0;
  for (auto _ : state) {
    const double p = close + 0.0001 * (++i % 7);
    chart.center.AddTick({last + 1, "EURUSD", p, p + 0.0002});
    if (model.PollSeries()) model.Recalculate();
    model.ScrollTo(inds::ChartModel::kNewestAlways);
    if (recorded) {
      for (const QRect& r : frame.Paint(image, [&model](inds::Canvas& c) { model.Paint(c); }))
        painted += int64_t(r.width()) * r.height();
    } else {
      ui::QtCanvas canvas(image);
      model.Paint(canvas);
      painted += 800 * 600;
    }
  }
  benchmark::DoNotOptimize(image.constBits());
  state.counters["bars_shown"] = model.Record().visibleCapacity;
  state.counters["pixels_painted"] = double(painted) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_TickRepaintChartQt)->ArgName("recorded")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A pointer move in crosshair mode as the chart window handles it: the cursor moves, the chart
// layer is left as it is, and the crosshair layer (lines through the panes, cursor values, time
// tag, data window) is recorded and painted over the chart where it was or now is. 5,000 hourly
// bars, 800 x 600, candles at zoom 4 with the six indicators.
void BM_CrosshairMove(benchmark::State& state) {
  bench::StartGui();
  DownloadedChart chart(Walk(5000));
  inds::ChartModel& model = chart.model;
  AddChartIndicators(model);
  model.SetChartType(1);
  model.Layout({0, 0, 800, 600}, true);
  model.Recalculate();
  model.ScrollTo(inds::ChartModel::kNewestAlways);
  model.SetCrosshairMode(true);
  ui::LayeredPicture layers;
  layers.Resize(QSize(800, 600), 1.0);
  const ui::LayeredPicture::Pass chartPass = [&model](inds::Canvas& c) { model.PaintChart(c); };
  const ui::LayeredPicture::Pass topPass = [&model](inds::Canvas& c) { model.PaintOverlay(c); };
  model.SetCursor(400, 200);
  layers.Paint(true, chartPass, topPass);
  int64_t painted = 0;
  int64_t rects = 0;
  int i = 0;
  for (auto _ : state) {
    ++i;
    model.SetCursor(100 + 7 * (i % 80), 60 + 5 * (i % 90));
    const QRegion area = layers.Paint(false, chartPass, topPass);
    rects += area.rectCount();
    for (const QRect& r : area) painted += int64_t(r.width()) * r.height();
  }
  benchmark::DoNotOptimize(layers.Picture().constBits());
  const double n = double(std::max<int64_t>(state.iterations(), 1));
  state.counters["pixels_painted"] = double(painted) / n;
  state.counters["rectangles"] = double(rects) / n;
}
BENCHMARK(BM_CrosshairMove)->Unit(benchmark::kMicrosecond);

// A whole frame of a large desktop chart: 2560 x 1440 at two device pixels per point (a 5120 x
// 2880 back buffer), 100,000 hourly bars, candles at zoom 4 with the six indicators, the desktop
// font. zoom:1 shows four times as many bars.
void BM_PaintChart4kHiDpi(benchmark::State& state) {
  bench::StartGui();
  DownloadedChart chart(Walk(100000));
  inds::ChartModel& model = chart.model;
  AddChartIndicators(model);
  model.SetChartType(1);
  model.SetFontSize(90);
  model.SetZoom(int32_t(state.range(0)));
  model.Layout({0, 0, 2560, 1440}, true);
  model.Recalculate();
  model.ScrollTo(inds::ChartModel::kNewestAlways);
  QImage image;
  ui::EnsureBackBuffer(image, QSize(2560, 1440), 2.0);
  for (auto _ : state) {
    ui::QtCanvas canvas(image);
    model.Paint(canvas);
  }
  benchmark::DoNotOptimize(image.constBits());
  state.counters["bars_shown"] = model.Record().visibleCapacity;
}
BENCHMARK(BM_PaintChart4kHiDpi)->ArgName("zoom")->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

// The repaint after one tick when the series holds 200,000 bars in memory (a long run of
// downloads): the series copy, the check of which bars changed and the one column updated.
void BM_TickRepaintLongSeries(benchmark::State& state) {
  std::vector<core::Bar> bars;
  bars.reserve(kFileBars);
  for (int32_t i = 0; i < kFileBars; ++i) bars.push_back(core::MakeBar(946684800 + i * 3600, 1.2, 1.19, 1.21, 1.2, 10));
  DownloadedChart chart(bars);
  inds::ChartModel& model = chart.model;
  history::HistoryCenter& center = chart.center;
  model.Layout({0, 0, 800, 600}, true);
  model.Recalculate();
  model.ScrollTo(inds::ChartModel::kNewest);
  const int32_t last = bars.back().time;
  int i = 0;
  for (auto _ : state) {
    const double p = 1.2 + 0.0001 * (++i % 7);
    center.AddTick({last + 1, "EURUSD", p, p + 0.0002});
    CountingCanvas canvas;
    model.Paint(canvas);
    benchmark::DoNotOptimize(canvas.calls);
  }
  state.counters["bars"] = model.Record().barCount;
}
BENCHMARK(BM_TickRepaintLongSeries)->Unit(benchmark::kMillisecond);

}  // namespace
