// The drawings layer of an 800 × 600 chart: 200 objects of every kind over 512 visible candles,
// painted through a canvas that only counts its calls (the projection, clipping and labels) and,
// with the Qt terminal in the build, through QPainter onto the chart's back buffer; and the hit
// test a pointer move costs over the same objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "CountingCanvas.h"
#include "drawings/DrawingPainter.h"
#include "drawings/HitTest.h"
#include "inds/Canvas.h"
#include "support/ChartScene.h"

#ifdef FW_BENCH_QT
#include <QImage>

#include "BenchGui.h"
#include "ui/base/QtCanvas.h"
#endif

namespace {

using namespace fw::drawings;
using fw::bench::CountingCanvas;

// 200 objects spread over the visible bars, 25 of each kind.
std::vector<Drawing> Objects(const fw::test::ChartScene& scene) {
  std::vector<Drawing> out;
  const auto& bars = scene.bars;
  const int32_t first = scene.record.firstVisible;
  const int32_t span = scene.record.barCount - first;
  for (int i = 0; i < 200; ++i) {
    const auto& a = bars[size_t(first) + size_t(i * 37 % span)];
    const auto& b = bars[size_t(first) + size_t((i * 53 + 11) % span)];
    const auto& c = bars[size_t(first) + size_t((i * 17 + 5) % span)];
    Drawing d = MakeDrawing(DrawingKind(kFirstKind + i % 8),
                            {Anchor{a.time, a.low}, Anchor{b.time, b.high}, Anchor{c.time, c.close}});
    d.id = uint32_t(i + 1);
    if (d.kind == DrawingKind::Text) d.text = "note " + std::to_string(i);
    out.push_back(d);
  }
  return out;
}

void BM_PaintDrawings(benchmark::State& state) {
  fw::test::ChartScene scene(800, 600, 5000, 1, 512);
  CountingCanvas canvas;
  scene.Paint(canvas, fw::test::SchemeColours(0));  // fills in the price pane and its range
  const BarProjection projection(ViewOf(scene.record));
  const std::vector<Drawing> objects = Objects(scene);
  canvas.segments = 0;
  for (auto _ : state) {
    PaintDrawings(canvas, projection, objects, {.selected = 7});
    benchmark::DoNotOptimize(canvas.sum);
  }
  state.counters["segments_per_frame"] = double(canvas.segments) / double(state.iterations());
}
BENCHMARK(BM_PaintDrawings)->Unit(benchmark::kMicrosecond);

#ifdef FW_BENCH_QT
// The 200 objects through QPainter on an 800 × 600 back buffer. range(0) = 0: the drawings layer
// alone over the chart painted before (an edit or a drag repaints that much); 1: the whole frame,
// the chart with its candles and then the drawings.
void BM_PaintDrawingsQt(benchmark::State& state) {
  fw::bench::StartGui();
  fw::test::ChartScene scene(800, 600, 5000, 1, 512);
  const auto colours = fw::test::SchemeColours(0);
  QImage image;
  fw::ui::EnsureBackBuffer(image, QSize(800, 600), 1.0);
  {
    fw::ui::QtCanvas canvas(image);
    scene.Paint(canvas, colours);
  }
  const BarProjection projection(ViewOf(scene.record));
  const std::vector<Drawing> objects = Objects(scene);
  for (auto _ : state) {
    fw::ui::QtCanvas canvas(image);
    if (state.range(0)) scene.Paint(canvas, colours);
    PaintDrawings(canvas, projection, objects, {.selected = 7});
  }
  benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_PaintDrawingsQt)->ArgName("whole_frame")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

void BM_HitTopmost(benchmark::State& state) {
  fw::test::ChartScene scene(800, 600, 5000, 1, 512);
  CountingCanvas canvas;
  scene.Paint(canvas, fw::test::SchemeColours(0));
  const BarProjection projection(ViewOf(scene.record));
  const std::vector<Drawing> objects = Objects(scene);
  int32_t x = 0;
  for (auto _ : state) {
    x = (x + 7) % 800;
    benchmark::DoNotOptimize(HitTopmost(objects, projection, x, 211));
  }
}
BENCHMARK(BM_HitTopmost)->Unit(benchmark::kMicrosecond);

}  // namespace
