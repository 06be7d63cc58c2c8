// The drawings layer of an 800 × 600 chart: 200 objects of every kind over 512 visible candles,
// painted through a canvas that only counts its calls (the projection, clipping and labels), and
// the hit test a pointer move costs over the same objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "drawings/DrawingPainter.h"
#include "drawings/HitTest.h"
#include "inds/Canvas.h"
#include "support/ChartScene.h"

namespace {

using namespace fw::drawings;

class CountingCanvas : public fw::inds::Canvas {
 public:
  void SelectPen(fw::inds::PenStyle, int32_t, uint32_t) override { ++calls; }
  void SelectBrush(uint32_t) override { ++calls; }
  void SelectFont(const std::string&, int32_t) override { ++calls; }
  void SetTextColour(uint32_t) override { ++calls; }
  void SetBackgroundColour(uint32_t) override { ++calls; }
  void SetOpaqueText(bool) override { ++calls; }
  void MoveTo(int32_t x, int32_t y) override { sum += x + y; }
  void LineTo(int32_t x, int32_t y) override {
    sum += x - y;
    ++segments;
  }
  void Rectangle(const fw::inds::PaneRect& r) override { sum += r.left + r.bottom; }
  void Ellipse(const fw::inds::PaneRect& r) override { sum += r.top; }
  void FillRect(const fw::inds::PaneRect& r, uint32_t) override { sum += r.right; }
  void Text(int32_t x, int32_t y, const std::string& s) override { sum += x + y + int64_t(s.size()); }
  fw::inds::TextSize MeasureText(const std::string& s) override { return {int32_t(s.size()) * 5, 11}; }
  void SetClip(const fw::inds::PaneRect&) override { ++calls; }
  void ClearClip() override { ++calls; }

  int64_t calls = 0;
  int64_t segments = 0;
  int64_t sum = 0;
};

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
