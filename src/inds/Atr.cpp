// ATR calculation: the true ranges and their running sum in one pass.
#include "inds/Atr.h"

#include <algorithm>

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds {

Atr::Atr() {
  UseArrays(2);
  color_ = 0x32CD32;
}

void Atr::Calculate(const ChartRecord& record) {
  const int32_t p = period_;
  const int32_t n = BeginCalculation(record, p, p >= 1);
  if (!n) return;
  double* atr = Array(0);
  double* tr = Array(1);
  WithPrices(record, [&](auto src) {
    const double dp = p;
    const double perTerm = 1 / dp;  // a multiplication in the loop, not a division
    // Bar 0 has no previous close, so its range is just high less low. Later bars stretch the
    // range to the previous close: high 12, low 10 and a previous close of 9 give 12 − 9 = 3.
    auto trueRange = [src](int32_t i) __attribute__((always_inline)) {
      if (i == 0) return src.High(0) - src.Low(0);
      const double prevClose = src.Close(i - 1);
      return std::max(src.High(i), prevClose) - std::min(src.Low(i), prevClose);
    };
    // These first p ranges include bar 0; the loop below starts at p ≥ 1 and can read the previous
    // close without a test.
    for (int32_t i = 0; i < p; ++i) tr[i] = trueRange(i);
    // The sum works out each term that leaves the window again from the prices; it doesn't read tr
    // back.
    avg::SlidingSum<decltype(trueRange)> sum(trueRange, p);
    atr[p - 1] = sum.Start(p - 1) / dp;
    StreamPositions<2>(
        {atr, tr}, p, n, src.Ahead(), [&](int32_t i, double* v) __attribute__((always_inline)) {
          const double prevClose = src.Close(i - 1);
          const double t = std::max(src.High(i), prevClose) - std::min(src.Low(i), prevClose);
          v[1] = t;
          // Next relies on being called for each position in turn, since it moves the sum on from
          // the one before.
          v[0] = sum.Next(i, t) * perTerm;
        });
  });
  // The end is exclusive: with p = 14, positions 0 to 12 become 0 and the first average at 13
  // stays.
  ZeroRange(atr, 0, p - 1);
}

std::string Atr::Title() const { return Printf("ATR(%d)", period_); }

void Atr::CursorRows(int32_t b, std::vector<CursorRow>& rows) const { rows.push_back(Row(" V: ", "%.4lf ", 0, b)); }

void Atr::DrawLevels(PaneDrawer& d, const PaneScale& scale) { LevelLine(d, scale, scale.Y(0)); }

void Atr::DrawSeries(PaneDrawer& d, const PaneScale& scale) {
  d.UsePen(PenStyle::Solid, d.LineWidth(), Colour());
  SeriesLine(d, scale, Values(0), ValidCount(), 0, rect_.right, NonZero, Never);
}

void Atr::AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const { ZeroAxis(scale, labels); }

}  // namespace fw::inds
