// Steady-state recalculation of each indicator over 1,000,000 random-walk bars, in ns per bar
// (the counter "ns_per_bar"). The arrays are grown before timing, so no allocation is measured.
// The record carries the bars and their price columns, as a chart hands it over; the *Bars
// variants show the passes over whole bars, BM_FillColumns what the columns cost to make.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Bar.h"
#include "inds/Alligator.h"
#include "inds/BarColumns.h"
#include "inds/ChartRecord.h"
#include "inds/IndicatorFactory.h"
#include "support/RandomWalk.h"

namespace {

using fw::core::Bar;

constexpr int32_t kBars = 1000000;

const std::vector<Bar>& Bars() {
  // Geometric, so that a million steps never reach zero.
  static const std::vector<Bar> bars = fw::test::RandomWalk(kBars, {.start = 1.3,
                                                                    .firstTime = 1000000000,
                                                                    .move = 0.0015,
                                                                    .wick = 0.0008,
                                                                    .volumeSpan = 1000,
                                                                    .round4 = false,
                                                                    .geometric = true});
  return bars;
}

const fw::inds::BarColumns& Columns() {
  static const fw::inds::BarColumns columns = [] {
    fw::inds::BarColumns c;
    c.Update(Bars().data(), kBars);
    return c;
  }();
  return columns;
}

// The record as the chart hands it over: the bars and their price columns.
fw::inds::ChartRecord Record() {
  fw::inds::ChartRecord r;
  r.bars = Bars().data();
  r.barCount = kBars;
  Columns().AttachTo(r);
  return r;
}

fw::inds::ChartRecord RecordWithoutColumns() {
  fw::inds::ChartRecord r = Record();
  r.columns = {};
  return r;
}

void RunCalculate(benchmark::State& state, const char* kind, const char* keys, bool columns = true) {
  auto ind = fw::inds::MakeIndicatorKind(kind);
  std::string section = std::string(keys) + "<" + kind + "\n";
  fw::inds::ProfileReader reader(section);
  ind->Load(reader);
  auto record = columns ? Record() : RecordWithoutColumns();
  ind->Calculate(record);  // grow the arrays and touch their pages
  for (auto _ : state) {
    ind->Calculate(record);
    benchmark::DoNotOptimize(ind->Values(0));
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_bar"] =
      benchmark::Counter(double(state.iterations()) * kBars, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#define FW_BENCH(label, kind, keys)                                             \
  void BM_##label(benchmark::State& state) { RunCalculate(state, kind, keys); } \
  BENCHMARK(BM_##label)->Unit(benchmark::kMillisecond)

FW_BENCH(Sma21, "Moving Average", "period=21\nmethod=0\n");
FW_BENCH(Ema21, "Moving Average", "period=21\nmethod=1\n");
FW_BENCH(SmoothedMa13, "Moving Average", "period=13\nmethod=2\n");
FW_BENCH(Lwma21, "Moving Average", "period=21\nmethod=3\n");
FW_BENCH(Rsi14, "RSI", "period=14\n");
FW_BENCH(Macd12_26_9, "MACD", "");
FW_BENCH(Cci14, "CCI", "period=14\n");
FW_BENCH(Atr14, "ATR", "period=14\n");
FW_BENCH(Adx14, "ADX", "period=14\n");
FW_BENCH(Stochastic5_3_3, "Stochastic Oscillator", "");
FW_BENCH(WilliamsR14, "Williams %R", "period=14\n");
FW_BENCH(ParabolicSar, "Parabolic SAR", "");
FW_BENCH(Momentum14, "Momentum", "period=14\n");
FW_BENCH(Ao, "AO", "");
FW_BENCH(Ac, "AC", "");

// The same over whole bars, for a chart that keeps no price columns.
void BM_Momentum14Bars(benchmark::State& state) { RunCalculate(state, "Momentum", "period=14\n", false); }
BENCHMARK(BM_Momentum14Bars)->Unit(benchmark::kMillisecond);
void BM_AoBars(benchmark::State& state) { RunCalculate(state, "AO", "", false); }
BENCHMARK(BM_AoBars)->Unit(benchmark::kMillisecond);
void BM_AcBars(benchmark::State& state) { RunCalculate(state, "AC", "", false); }
BENCHMARK(BM_AcBars)->Unit(benchmark::kMillisecond);

// What the columns cost the chart: all four filled anew from the bars (a full reload; a tick
// refills only the last bar), shared by every indicator of the chart.
void BM_FillColumns(benchmark::State& state) {
  fw::inds::BarColumns c;
  c.Update(Bars().data(), kBars);
  for (auto _ : state) {
    c.Update(Bars().data(), kBars, 0);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_bar"] =
      benchmark::Counter(double(state.iterations()) * kBars, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillColumns)->Unit(benchmark::kMillisecond);
FW_BENCH(Fractals, "Fractals", "");

// The whole Alligator every time: the chart period alternates, so its cache never applies.
void BM_AlligatorFull(benchmark::State& state) {
  fw::inds::Alligator a;
  auto record = Record();
  a.Calculate(record);
  for (auto _ : state) {
    record.period = record.period == 60 ? 240 : 60;
    a.Calculate(record);
    benchmark::DoNotOptimize(a.Values(0));
  }
  state.counters["ns_per_bar"] =
      benchmark::Counter(double(state.iterations()) * kBars, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AlligatorFull)->Unit(benchmark::kMillisecond);

// For scale: one pass that reads every close and writes one double per bar with plain stores.
void BM_ReadBarsWriteOne(benchmark::State& state) {
  const Bar* bars = Bars().data();
  std::vector<double> out(kBars + 128);
  for (auto _ : state) {
    for (int32_t i = 0; i < kBars; ++i) out[size_t(i)] = bars[i].close;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_bar"] =
      benchmark::Counter(double(state.iterations()) * kBars, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadBarsWriteOne)->Unit(benchmark::kMillisecond);

// The floor under a pass that reads one column and writes one array (Momentum): the library's
// copy of the close column.
void BM_CopyCloseColumn(benchmark::State& state) {
  fw::inds::ChartRecord r = Record();
  std::vector<double> out(kBars + 128);
  for (auto _ : state) {
    std::memcpy(out.data(), r.columns.close, sizeof(double) * kBars);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_bar"] =
      benchmark::Counter(double(state.iterations()) * kBars, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyCloseColumn)->Unit(benchmark::kMillisecond);

// The floor the divider sets under Momentum: its quotient over a slice of the close column that
// stays in the first-level cache, so that no memory traffic is measured, with plain stores.
// Every vector width divides at about the same rate per value on current processors.
void BM_PercentInCache(benchmark::State& state) {
  constexpr int32_t kSlice = 2048;
  constexpr int32_t kPeriod = 14;
  const double* close = Record().columns.close;
  std::vector<double> out(kSlice);
  for (auto _ : state) {
    for (int32_t i = kPeriod; i < kSlice; ++i) out[size_t(i)] = close[i] * 100 / close[i - kPeriod];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_bar"] = benchmark::Counter(double(state.iterations()) * (kSlice - kPeriod),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PercentInCache)->Unit(benchmark::kMicrosecond);

// The floor under every calculation: one pass that only reads every close (summed in four
// chains, so that the additions do not set the pace) and writes nothing. The bars are 40 bytes
// apart in memory, so this is the cost of streaming the bar array itself.
void BM_ReadClosesOnly(benchmark::State& state) {
  const Bar* bars = Bars().data();
  for (auto _ : state) {
    double s[4] = {};
    for (int32_t i = 0; i + 4 <= kBars; i += 4)
      for (int k = 0; k < 4; ++k) s[k] += bars[i + k].close;
    double total = s[0] + s[1] + s[2] + s[3];
    benchmark::DoNotOptimize(total);
  }
  state.counters["ns_per_bar"] =
      benchmark::Counter(double(state.iterations()) * kBars, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadClosesOnly)->Unit(benchmark::kMillisecond);

// A tick in the newest bar: the Alligator recomputes only its last value (time per call).
void BM_AlligatorTick(benchmark::State& state) {
  fw::inds::Alligator a;
  auto record = Record();
  a.Calculate(record);
  for (auto _ : state) {
    a.Calculate(record);
    benchmark::DoNotOptimize(a.Values(0));
  }
}
BENCHMARK(BM_AlligatorTick);

}  // namespace
