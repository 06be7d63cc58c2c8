// AO calculation.
#include "inds/AwesomeOscillator.h"

#include "inds/IndicatorUtil.h"
#include "inds/kernels/Columns.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds {

AwesomeOscillator::AwesomeOscillator() {
  UseArrays(1);
  color_ = 0x008000;
  color2_ = 0x0000FF;
}

ProfileKeys AwesomeOscillator::Keys() { return {{"colorup", &color_, nullptr}, {"colordown", &color2_, nullptr}}; }

void AwesomeOscillator::Calculate(const ChartRecord& record) {
  // The first value stands at position 33 and averages 34 medians, so 34 bars are the least that
  // give a result.
  const int32_t n = BeginCalculation(record, AoSeries::kFirst + 1);
  if (!n) return;
  const core::Bar* b = record.bars;
  double* ao = Array(0);
  ZeroRange(ao, 0, AoSeries::kFirst);
  // With both price columns at hand the kernel fills everything from position 33 on; otherwise the
  // medians come from the bars below.
  if (record.columns.high && record.columns.low) {
    cols::AwesomeOscillator(record.columns.high, record.columns.low, AoSeries::kFirst, n, ao);
    return;
  }
  AoSeries series(b);
  // Start has to come before any Next: it stores the medians of bars 29 to 32 for the short sum
  // and adds up bars 0 to 33 for the long one.
  ao[AoSeries::kFirst] = series.Start();
  // The series is captured by reference because its sums and last medians carry over from one
  // position to the next.
  StreamPositions<1>(
      {ao}, AoSeries::kFirst + 1, n,
      b, [&](int32_t i, double* v) __attribute__((always_inline)) { v[0] = series.Next(i); });
}

std::string AwesomeOscillator::Title() const { return "AO"; }

void AwesomeOscillator::CursorRows(int32_t b, std::vector<CursorRow>& rows) const {
  rows.push_back(Row(" V: ", "%.5lf ", 0, b));
}

void AwesomeOscillator::DrawLevels(PaneDrawer& d, const PaneScale& scale) { LevelLine(d, scale, scale.Y(0)); }

void AwesomeOscillator::DrawSeries(PaneDrawer& d, const PaneScale& scale) {
  Histogram(d, scale, Values(0), Colour(), Colour2());
}

void AwesomeOscillator::AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const {
  ZeroAxis(scale, labels);
}

}  // namespace fw::inds
