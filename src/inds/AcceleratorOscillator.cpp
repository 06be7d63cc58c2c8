// AC calculation: the second array keeps the AO it is built from.
#include "inds/AcceleratorOscillator.h"

#include "inds/AwesomeOscillator.h"
#include "inds/IndicatorUtil.h"
#include "inds/kernels/Columns.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds {

AcceleratorOscillator::AcceleratorOscillator() {
  UseArrays(2);
  color_ = 0x008000;
  color2_ = 0x0000FF;
}

ProfileKeys AcceleratorOscillator::Keys() { return {{"colorup", &color_, nullptr}, {"colordown", &color2_, nullptr}}; }

void AcceleratorOscillator::Calculate(const ChartRecord& record) {
  // AC at bar k needs AO from k − 4 to k, so it starts four bars after the first AO.
  constexpr int32_t first = AoSeries::kFirst;  // first AO
  constexpr int32_t firstAc = first + 4;       // first AC: five AO values
  const int32_t n = BeginCalculation(record, firstAc + 1);
  if (!n) return;
  double* ac = Array(0);
  double* ao = Array(1);
  const core::Bar* b = record.bars;
  ZeroRange(ao, 0, first);
  ZeroRange(ac, 0, firstAc);
  // With high and low columns at hand the whole AO is computed first and AC read back from it.
  // Otherwise one pass over the bars makes both.
  if (record.columns.high && record.columns.low) {
    cols::AwesomeOscillator(record.columns.high, record.columns.low, first, n, ao);
    StreamPositions<1>(
        {ac}, firstAc, n, nullptr, [ao](int32_t k, double* v) __attribute__((always_inline)) {
          // Reads only finished AO values and keeps no state; k starts at firstAc, so k − 4 never
          // falls before the first AO.
          v[0] = ao[k] - (ao[k - 4] + ao[k - 3] + ao[k - 2] + ao[k - 1] + ao[k]) / 5;
        });
    return;
  }
  AoSeries series(b);
  // Filled with the four AO values before firstAc, so the first AC already has a full window. The
  // series is stateful and goes on from here in the pass below.
  double last[4];  // AO(k−4) .. AO(k−1)
  last[0] = ao[first] = series.Start();
  for (int32_t i = first + 1; i < firstAc; ++i) last[i - first] = ao[i] = series.Next(i);
  StreamPositions<2>(
      {ac, ao}, firstAc, n, b, [&](int32_t k, double* v) __attribute__((always_inline)) {
        // Needs each position once and in ascending order, since both the series and the window
        // move on. With 1, 2, 3, 4 in the window and a new 10, the sum is 20, AC is 10 − 4 = 6 and
        // the window becomes 2, 3, 4, 10.
        const double a = series.Next(k);
        const double sum = last[0] + last[1] + last[2] + last[3] + a;
        last[0] = last[1];
        last[1] = last[2];
        last[2] = last[3];
        last[3] = a;
        v[1] = a;
        v[0] = a - sum / 5;
      });
}

std::string AcceleratorOscillator::Title() const { return "AC"; }

void AcceleratorOscillator::CursorRows(int32_t b, std::vector<CursorRow>& rows) const {
  rows.push_back(Row(" V: ", "%.5lf ", 0, b));
}

void AcceleratorOscillator::DrawLevels(PaneDrawer& d, const PaneScale& scale) { LevelLine(d, scale, scale.Y(0)); }

void AcceleratorOscillator::DrawSeries(PaneDrawer& d, const PaneScale& scale) {
  Histogram(d, scale, Values(0), Colour(), Colour2());
}

void AcceleratorOscillator::AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const {
  ZeroAxis(scale, labels);
}

}  // namespace fw::inds
