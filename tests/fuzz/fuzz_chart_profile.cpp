// chart.chr read into a chart model over a few bars, then laid out, painted, recalculated and
// written back. Input: the file; when its first byte is even a well-formed head goes first, so
// that short inputs reach the indicator sections.
#include <cstdint>
#include <fstream>

#include "FuzzFolder.h"
#include "inds/ChartModel.h"
#include "inds/ChartProfile.h"
#include "inds/IndicatorFactory.h"

using namespace fw;

namespace {

// Drives one chart from a written file through load, drawing and save; no result is checked, so
// only a crash or a sanitizer report counts as a failure. Each run builds its database, history
// center and model anew, while the scratch folder and the filled indicator factory last for the
// whole process. The canvas drops all drawing but still answers text measurements, so layout and
// painting run without a window.
class NullCanvas : public inds::Canvas {
 public:
  void SelectPen(inds::PenStyle, int32_t, uint32_t) override {}
  void SelectBrush(uint32_t) override {}
  void SelectFont(const std::string&, int32_t) override {}
  void SetTextColour(uint32_t) override {}
  void SetBackgroundColour(uint32_t) override {}
  void SetOpaqueText(bool) override {}
  void MoveTo(int32_t, int32_t) override {}
  void LineTo(int32_t, int32_t) override {}
  void Rectangle(const inds::PaneRect&) override {}
  void Ellipse(const inds::PaneRect&) override {}
  void FillRect(const inds::PaneRect&, uint32_t) override {}
  void Text(int32_t, int32_t, const std::string&) override {}
  // Layout needs some text size: five units a byte and 11 high, so "EURUSD" measures 30 by 11.
  inds::TextSize MeasureText(const std::string& t) override { return {int32_t(t.size()) * 5, 11}; }
  void SetClip(const inds::PaneRect&) override {}
  void ClearClip() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& folder = fuzz::FuzzFolder();
  // A local static is initialised once, so the factory is filled on the first input only.
  static const bool filled = [] {
    inds::IndicatorFactory::Instance().Fill();
    return true;
  }();
  (void)filled;
  core::SymbolRecord symbol;
  symbol.SetText(core::SymbolRecord::kName, 12, "EURUSD");
  symbol.SetI32(core::SymbolRecord::kSymbolIndex, 1);
  symbol.SetI32(core::SymbolRecord::kDigits, 4);
  market::SecuritiesDatabase db(folder / "profiles");
  db.ReplaceSymbols({symbol});
  history::HistoryCenter center(db, folder / "bases");

  const auto path = folder / "profiles" / "chart.chr";
  {
    // The enclosing block closes the stream, so the bytes are flushed before LoadProfile opens the
    // path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (size > 0 && data[0] % 2 == 0) {
      inds::ChartRecord r;
      const auto head = inds::ChartProfileBytes(60, inds::ChartColors{}, r, "");
      out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    }
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  inds::ChartModel model(center, db);
  model.InitModel("EURUSD", 60);
  for (int i = 0; i < 40; ++i) center.AddTick({1700000000 + i * 3600, "EURUSD", 1.2 + 0.001 * (i % 5), 1.2004});
  model.LoadProfile(path);
  // These go on at hours 40 to 42, past the first loop's last hour, since an earlier time would
  // make them old ticks.
  for (int i = 0; i < 3; ++i) center.AddTick({1700000000 + (40 + i) * 3600, "EURUSD", 1.25, 1.2504});
  model.Layout({0, 0, 480, 320}, true);
  model.ScrollTo(inds::ChartModel::kNewest);
  model.SetCursor(200, 100);
  NullCanvas canvas;
  model.Paint(canvas);
  model.Recalculate();
  model.SaveProfile(path);
  std::filesystem::remove(path);
  return 0;
}
