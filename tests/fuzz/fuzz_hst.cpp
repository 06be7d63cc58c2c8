// The .hst loader with its repair, then ticks, a merge and the download count-back on the series.
// Input: int32 period, 7 x (int32 start, int32 end) sessions, then the file; when the period is
// even a made header goes first, so that short inputs reach the bars.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>

#include "FuzzFolder.h"
#include "core/Le.h"
#include "history/HistoryCenter.h"
#include "history/HstFile.h"

using namespace fw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& folder = fuzz::FuzzFolder();
  if (size < 60) return 0;
  int32_t period = core::GetI32(data);
  core::SymbolRecord symbol;
  symbol.SetText(core::SymbolRecord::kName, 12, "EURUSD");
  symbol.SetI32(core::SymbolRecord::kSymbolIndex, 1);
  symbol.SetI32(core::SymbolRecord::kDigits, 4);
  for (size_t d = 0; d < 7; ++d) {
    symbol.SetI32(core::SymbolRecord::kSessions + d * 48, core::GetI32(data + 4 + d * 8));
    symbol.SetI32(core::SymbolRecord::kSessions + d * 48 + 4, core::GetI32(data + 8 + d * 8));
  }
  market::SecuritiesDatabase db(folder / "profiles");
  db.ReplaceSymbols({symbol});

  history::HistoryCenter center(db, folder / "bases");
  auto file = center.SeriesPath("EURUSD", period);
  if (file) {
    std::ofstream out(*file, std::ios::binary);
    if (period % 2 == 0) {
      uint8_t header[history::hst_layout::kHeaderSize] = {};
      history::FillHstHeader(header, "EURUSD", period);
      out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    out.write(reinterpret_cast<const char*>(data + 60), std::streamsize(size - 60));
  }
  if (!center.OpenSeries("EURUSD", period)) return 0;

  history::SeriesSnapshot snap;
  center.CopySeries("EURUSD", period, snap);
  int32_t last = snap.bars.empty() ? 1700000000 : snap.bars.back().time;
  // The harness's own arithmetic must not overflow either: a bar time near the int32 limits
  // would otherwise be reported as a fault of the store.
  auto near = [last](int64_t offset) {
    return int32_t(std::clamp<int64_t>(int64_t(last) + offset, INT32_MIN, INT32_MAX));
  };
  center.AddTick({last, "EURUSD", 1.2, 1.2004});
  center.AddTick({near(86400 * 8), "EURUSD", 1.3, 1.3004});
  center.AddTick({near(-86400), "EURUSD", 1.1, 1.1004});
  if (auto job = center.NextDownload(int64_t(last) + 3600)) {
    std::vector<core::Bar> bars(snap.bars.begin(), snap.bars.begin() + long(std::min<size_t>(snap.bars.size(), 30)));
    center.FinishDownload(job->series, bars.data(), int(bars.size()));
  }
  center.RefreshSeries("EURUSD", period, 0);
  if (auto job = center.NextDownload(int64_t(last) + 3600)) center.FinishDownload(job->series, nullptr, 0);
  if (file) std::filesystem::remove(*file);
  return 0;
}
