// Full paint of an 800 × 600 chart: 512 visible candles with Moving Average, Alligator,
// Parabolic SAR and Fractals over the prices and MACD and RSI panes. BM_PaintChart goes through
// a canvas that only counts its calls: the panes' own work, the walk over the visible bars, the
// mapping and the pen and font look-ups. When the build has the Qt terminal, BM_PaintChartQt
// paints the same frame into the QImage back buffer through QtCanvas (offscreen platform).
// BM_PaintAfterTick adds what a tick costs before the repaint: the newest bar changes and every
// pane is calculated again, as the chart does on a quote.
#include <benchmark/benchmark.h>

#include "CountingCanvas.h"
#include "inds/Canvas.h"
#include "support/ChartScene.h"

#ifdef FW_BENCH_QT
#include <QImage>

#include "BenchGui.h"
#include "ui/base/QtCanvas.h"
#include "ui/base/UiFonts.h"
#endif

namespace {

using fw::bench::CountingCanvas;

void BM_PaintChart(benchmark::State& state) {
  fw::test::ChartScene scene(800, 600, 5000, 1, 512);
  const auto colours = fw::test::SchemeColours(0);
  CountingCanvas canvas;
  scene.Paint(canvas, colours, 400, 200);  // calculates every pane once
  for (auto _ : state) {
    scene.Paint(canvas, colours, 400, 200);
    benchmark::DoNotOptimize(canvas.sum);
  }
  state.counters["segments_per_frame"] = double(canvas.segments) / double(state.iterations() + 1);
}
BENCHMARK(BM_PaintChart)->Unit(benchmark::kMicrosecond);

// A quote moves the newest close up or down a point; every pane is calculated again.
void Tick(fw::test::ChartScene& scene, int n) {
  fw::core::Bar& last = scene.bars.back();
  last.close += (n & 1) ? 0.0001 : -0.0001;
  last.high = std::max(last.high, last.close);
  last.low = std::min(last.low, last.close);
  for (auto& p : scene.panes) p->Calculate(scene.record);
}

void BM_PaintAfterTick(benchmark::State& state) {
  fw::test::ChartScene scene(800, 600, 5000, 1, 512);
  const auto colours = fw::test::SchemeColours(0);
  CountingCanvas canvas;
  scene.Paint(canvas, colours);
  int n = 0;
  for (auto _ : state) {
    Tick(scene, n++);
    scene.Paint(canvas, colours);
    benchmark::DoNotOptimize(canvas.sum);
  }
}
BENCHMARK(BM_PaintAfterTick)->Unit(benchmark::kMicrosecond);

#ifdef FW_BENCH_QT
// range(0) = 1: a tick before each frame.
void BM_PaintChartQt(benchmark::State& state) {
  fw::bench::StartGui();
  fw::test::ChartScene scene(800, 600, 5000, 1, 512);
  const auto colours = fw::test::SchemeColours(0);
  QImage image;
  fw::ui::EnsureBackBuffer(image, QSize(800, 600), 1.0);
  int n = 0;
  for (auto _ : state) {
    if (state.range(0)) Tick(scene, n++);
    fw::ui::QtCanvas canvas(image);
    scene.Paint(canvas, colours, 400, 200);
  }
  benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_PaintChartQt)->ArgName("tick")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
