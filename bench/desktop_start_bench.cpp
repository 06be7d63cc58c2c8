// Start of the desktop terminal to its first painted main window with a workspace of three
// charts restored: the terminal object built (settings, symbols, indicator table, main window),
// the workspace read, its three charts opened on their .hst files (20,000 H1 bars each, RSI and
// Moving Average on one), and the main window painted once with every chart. No server: the
// session is not started. Wall time, since painting is most of it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Terminal.h"
#include "core/Bar.h"
#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "history/HstFile.h"
#include "inds/IndicatorFactory.h"
#include "support/SymbolFixtures.h"
#include "ui/frame/WorkspaceKeeper.h"

namespace {

using namespace fw;

constexpr int32_t kBars = 20000;
const char* const kSymbols[3] = {"EURUSD", "GBPUSD", "USDJPY"};

void WriteSeries(const std::filesystem::path& bases, const std::string& symbol) {
  std::vector<uint8_t> bytes(history::hst_layout::kHeaderSize + size_t(kBars) * core::bar_layout::kSize, 0);
  history::FillHstHeader(bytes.data(), symbol.c_str(), 60);
  uint64_t s = 0x9E3779B97F4A7C15ull;
  double price = 1.2;
  for (int32_t i = 0; i < kBars; ++i) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    const double close = price + (double(s >> 11) / double(1ull << 53) - 0.5) * 0.002;
    core::Bar b = core::MakeBar(1700000000 - (kBars - i) * 3600, price, std::min(price, close) - 0.0005,
                                std::max(price, close) + 0.0005, close, 10 + i % 90);
    core::WriteBar(bytes.data() + history::hst_layout::kHeaderSize + size_t(i) * core::bar_layout::kSize, b);
    price = close;
  }
  core::WriteFileAtomically(bases / (symbol + "60.hst"), bytes);
}

app::Terminal::Options StartOptions(bool save) {
  app::Terminal::Options options;
  options.adjustSettings = [](core::ServerSettings& s) {
    s.SetHost("127.0.0.1");
    s.SetPort(1);
  };
  options.history = false;
  options.sounds = false;
  options.firstRunCheck = false;
  options.saveFiles = save;
  options.layout = ui::FrameLayout::Desktop;
  return options;
}

// A data folder whose default workspace holds the three charts.
void PrepareFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fwstart.XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  core::SetInstallFolder(pattern);
  core::CreateDataFolders();
  auto& db = market::SecuritiesDatabase::Instance();
  std::vector<core::SymbolRecord> symbols;
  symbols.reserve(3);
  for (int i = 0; i < 3; ++i) symbols.push_back(test::MakeSymbol(kSymbols[i], i + 1, 4));
  db.ReplaceSymbols(symbols);
  db.ShowAll();
  db.SaveSymbols();
  db.SaveMarketWatch();
  for (const char* symbol : kSymbols) WriteSeries(core::InstallFolder() / "bases", symbol);
  app::Terminal first(StartOptions(true));
  for (const char* symbol : kSymbols) first.Frame().Charts()->OpenNew(symbol, 60);
  ui::ChartWindow* chart = first.Frame().Charts()->Charts().front();
  for (const char* kind : {"Moving Average", "RSI"}) chart->Model().AddPane(inds::MakeIndicatorKind(kind));
  first.Frame().resize(1280, 860);
  first.Shutdown();
  core::ClearStopFlagForTests();
}

void BM_DesktopStartThreeCharts(benchmark::State& state) {
  PrepareFolder();
  int charts = 0;
  for (auto _ : state) {
    app::Terminal terminal(StartOptions(false));
    terminal.Frame().show();
    const QPixmap painted = terminal.Frame().grab();
    benchmark::DoNotOptimize(painted.cacheKey());
    state.PauseTiming();
    charts = terminal.Frame().Charts()->Count();
    terminal.Shutdown();
    core::ClearStopFlagForTests();
    state.ResumeTiming();
  }
  state.counters["charts"] = charts;
}
BENCHMARK(BM_DesktopStartThreeCharts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
