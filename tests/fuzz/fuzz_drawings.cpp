// Feeds arbitrary bytes to the drawings file reader, from memory and from a file, and paints and
// hit-tests whatever reads on a small chart.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "drawings/DrawingPainter.h"
#include "drawings/DrawingsFile.h"
#include "drawings/HitTest.h"

namespace {

// Draws nothing; only takes the calls.
class NullCanvas : public fw::inds::Canvas {
 public:
  void SelectPen(fw::inds::PenStyle, int32_t, uint32_t) override {}
  void SelectBrush(uint32_t) override {}
  void SelectFont(const std::string&, int32_t) override {}
  void SetTextColour(uint32_t) override {}
  void SetBackgroundColour(uint32_t) override {}
  void SetOpaqueText(bool) override {}
  void MoveTo(int32_t, int32_t) override {}
  void LineTo(int32_t, int32_t) override {}
  void Rectangle(const fw::inds::PaneRect&) override {}
  void Ellipse(const fw::inds::PaneRect&) override {}
  void FillRect(const fw::inds::PaneRect&, uint32_t) override {}
  void Text(int32_t, int32_t, const std::string&) override {}
  fw::inds::TextSize MeasureText(const std::string& text) override { return {int32_t(text.size()) * 6, 12}; }
  void SetClip(const fw::inds::PaneRect&) override {}
  void ClearClip() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fw::drawings;
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fw_fuzz_drawings." + std::to_string(getpid()) + ".drw");
  const DrawingsRead read = ReadDrawings({data, size});
  if (read.Ok()) {
    // What reads is what the writer takes, and its bytes are exactly the input.
    if (!DrawingsProblem(read.symbol, read.drawings).empty()) __builtin_trap();
    const std::vector<uint8_t> again = DrawingsBytes(read.symbol, read.drawings);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
    static const std::vector<fw::core::Bar> bars = [] {
      std::vector<fw::core::Bar> b;
      for (int i = 0; i < 50; ++i) b.push_back(fw::core::MakeBar(1'700'000'000 + i * 3600, 1.1, 1.09, 1.12, 1.1, 1));
      return b;
    }();
    ChartView view;
    view.bars = bars.data();
    view.count = int32_t(bars.size());
    view.pane = {0, 0, 300, 200};
    view.priceBottom = 1.0;
    view.priceTop = 1.2;
    const BarProjection projection(view);
    NullCanvas canvas;
    PaintDrawings(canvas, projection, read.drawings, {});
    HitTopmost(read.drawings, projection, 150, 100);
  } else if (!read.drawings.empty() || !read.symbol.empty()) {
    __builtin_trap();  // a refused file gives nothing of itself
  }
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (LoadDrawings(file).problem != read.problem) __builtin_trap();
  return 0;
}
