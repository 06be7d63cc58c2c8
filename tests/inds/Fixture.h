// Bar fixtures for the indicator tests: a small deterministic random walk and helpers to run
// one indicator over bars.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Bar.h"
#include "inds/BarColumns.h"
#include "inds/ChartRecord.h"
#include "inds/Indicator.h"
#include "inds/IndicatorFactory.h"
#include "inds/kernels/Columns.h"
#include "support/RandomWalk.h"

namespace fw::inds::test {

using Bars = std::vector<core::Bar>;

// Bit-exact equality: tells -0.0 from 0.0 and matches a NaN with the same payload.
inline bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The shared random walk with four-decimal prices (so equal highs and lows occur), one bar a
// minute; the reference tables and known answers depend on its exact sequence.
inline Bars Walk(int n, uint32_t seed = 12345) { return fw::test::RandomWalk(n, {.seed = seed}); }

// Bars whose open, high, low and close are all the given closes (a line of prices).
inline Bars FromCloses(const std::vector<double>& closes) {
  Bars bars;
  for (size_t i = 0; i < closes.size(); ++i) {
    core::Bar b;
    b.time = int32_t(1000 + i * 60);
    b.open = b.high = b.low = b.close = closes[i];
    bars.push_back(b);
  }
  return bars;
}

inline ChartRecord RecordOf(const Bars& bars, const char* symbol = "EURUSD", int32_t period = 60) {
  ChartRecord r;
  std::snprintf(r.symbol, sizeof r.symbol, "%s", symbol);
  r.period = period;
  r.bars = bars.data();
  r.barCount = int32_t(bars.size());
  return r;
}

// A kind with defaults, then the given key lines applied through its profile reader.
inline std::unique_ptr<Indicator> Make(const std::string& kind, const std::string& keyLines = "") {
  auto ind = MakeIndicatorKind(kind);
  if (!ind) return nullptr;
  std::string section = keyLines + "<" + kind + "\n";
  ProfileReader reader(section);
  ind->Load(reader);
  return ind;
}

inline Indicator& RunOver(Indicator& ind, const Bars& bars) {
  ind.Calculate(RecordOf(bars));
  return ind;
}

// The same with the price columns a chart keeps beside its bars.
inline Indicator& RunOverColumns(Indicator& ind, const Bars& bars) {
  BarColumns columns;
  columns.Update(bars.data(), int32_t(bars.size()));
  ChartRecord r = RecordOf(bars);
  columns.AttachTo(r);
  ind.Calculate(r);
  return ind;
}

// The same again with the baseline vector builds where the processor would take wider ones.
inline Indicator& RunOverColumnsNarrow(Indicator& ind, const Bars& bars) {
  const bool before = cols::AllowWideVectors(false);
  RunOverColumns(ind, bars);
  cols::AllowWideVectors(before);
  return ind;
}

// Runs a test body with the wide vector builds and again with the baseline ones.
template <class Body>
void WithEachVectorWidth(Body body) {
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "widest vectors" : "baseline vectors");
    const bool before = cols::AllowWideVectors(wide);
    body();
    cols::AllowWideVectors(before);
  }
}

// How a test hands the bars over: bars only, or bars with their price columns.
using Runner = Indicator& (*)(Indicator&, const Bars&);
struct RunnerCase {
  const char* name;
  Runner run;
};
inline constexpr RunnerCase kRunners[] = {
    {"bars", &RunOver}, {"columns", &RunOverColumns}, {"columns, baseline vectors", &RunOverColumnsNarrow}};

// The agreement asked of a calculation with its textbook loop. Running sums add and take away
// terms in another order than an oldest-first sum, so the last bits differ; where a value is a
// small difference of large terms (an oscillator near its zero line, a price near its average)
// those bits are large against the value itself but not against the values the series takes.
// So: |got − want| ≤ 1e-9 · max(|got|, |want|, scale), scale = the largest |want| of the series.
inline constexpr double kRelativeTolerance = 1e-9;

inline double SeriesScale(const std::vector<double>& want) {
  double scale = 0;
  for (double w : want) scale = std::max(scale, std::fabs(w));
  return scale;
}

inline bool CloseEnough(double got, double want, double scale) {
  return std::fabs(got - want) <= kRelativeTolerance * std::max({std::fabs(got), std::fabs(want), scale});
}

// Compares one value array with a reference: zeros (warm-up and no-value positions) exactly,
// other values by CloseEnough. Reports the first few mismatches only.
inline void ExpectSeries(const Indicator& ind, int array, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(ind.ValidCount(), int32_t(want.size())) << what;
  const double* got = ind.Values(array);
  ASSERT_NE(got, nullptr) << what;
  const double scale = SeriesScale(want);
  int reported = 0;
  for (size_t i = 0; i < want.size() && reported < 5; ++i) {
    const bool ok = want[i] == 0 ? got[i] == 0.0 : CloseEnough(got[i], want[i], scale);
    if (!ok) {
      ++reported;
      ADD_FAILURE() << std::setprecision(17) << what << " [" << i << "]: got " << got[i] << ", want " << want[i]
                    << " (series scale " << scale << ")";
    }
  }
}

}  // namespace fw::inds::test
