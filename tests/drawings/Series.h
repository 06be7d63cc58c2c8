// Bars for the drawings tests: the same hours as H1 bars and as M15 bars, with a weekend-sized
// gap in the middle, and the views of the charts that show them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Bar.h"
#include "drawings/Projection.h"

namespace fw::drawings::test {

inline constexpr int64_t kStart = 1699999200;  // 2023-11-14 22:00 UTC, a whole hour
inline constexpr int32_t kHours = 40;          // H1 bars on each side of the gap
inline constexpr int64_t kGap = 48 * 3600;     // between the two halves

// The hour of H1 bar h (0 .. 2·kHours − 1).
inline int64_t HourTime(int32_t h) { return kStart + int64_t(h) * 3600 + (h >= kHours ? kGap : 0); }

// Bars of `minutes` (15 or 60) covering the same hours; prices rise a little each hour.
inline std::vector<core::Bar> MakeSeries(int32_t minutes) {
  std::vector<core::Bar> bars;
  const int32_t per = 60 / minutes;
  for (int32_t h = 0; h < 2 * kHours; ++h) {
    for (int32_t q = 0; q < per; ++q) {
      const double open = 1.1000 + 0.0010 * h + 0.0002 * q;
      bars.push_back(core::MakeBar(int32_t(HourTime(h) + int64_t(q) * minutes * 60), open, open - 0.0015, open + 0.0020,
                                   open + 0.0005, 10));
    }
  }
  return bars;
}

inline ChartView MakeView(const std::vector<core::Bar>& bars, int32_t period, int32_t zoom, int32_t first) {
  ChartView v;
  v.bars = bars.data();
  v.count = int32_t(bars.size());
  v.period = period;
  v.zoom = zoom;
  v.firstVisible = first;
  // 256 rows for 0.25, 1024 rows a unit: prices of 1/1024 steps fall exactly on rows.
  v.pane = {0, 0, 800, 257};
  v.priceBottom = 1.0;
  v.priceTop = 1.25;
  return v;
}

}  // namespace fw::drawings::test
