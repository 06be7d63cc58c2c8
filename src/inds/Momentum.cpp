// Momentum calculation. A zero older price would give no finite value: that bar has none (0).
#include "inds/Momentum.h"

#include "inds/IndicatorUtil.h"
#include "inds/kernels/Columns.h"
#include "inds/kernels/RowPasses.h"

namespace fw::inds {

// Expresses each price as a percentage of the one period_ bars before it, so 105 after 100 gives
// 105 and an unchanged price gives 100. Calculate fills the single array, which the series is then
// drawn from. The level line and the centred axis label both sit at 100, the mark between rise and
// fall.
Momentum::Momentum() {
  UseArrays(1);
  color_ = 0xFF901E;
}

ProfileKeys Momentum::Keys() {
  return {{"color", &color_, nullptr}, {"period", &period_, nullptr}, {"price", &price_, nullptr}};
}

// SetPeriod bypasses this repair, so Calculate tests p >= 1 itself.
void Momentum::AfterLoad() { FixPeriod(period_); }

bool Momentum::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Momentum*>(&other);
  return o && period_ == o->period_ && price_ == o->price_;
}

void Momentum::Calculate(const ChartRecord& record) {
  const int32_t p = period_;
  const int32_t n = BeginCalculation(record, p, p >= 1);
  if (!n) return;
  double* out = Array(0);
  // The first p bars have no bar p places earlier to compare with. BeginCalculation has ensured n
  // >= p, so the range fits the array.
  ZeroRange(out, 0, p);
  // Single prices may have a column; derived ones such as the median have none and are computed
  // from the bars.
  if (const double* column = ColumnOf(record, price_)) {
    cols::PercentOfEarlier(column, p, p, n, out);
    return;
  }
  WithAppliedPrice(price_, [&](auto price) { rows::PercentOfEarlier(record.bars, price, p, p, n, out); });
}

std::string Momentum::Title() const { return Printf("Mom(%d)", period_); }

void Momentum::CursorRows(int32_t b, std::vector<CursorRow>& rows) const {
  rows.push_back(Row(" V: ", "%.4lf ", 0, b));
}

void Momentum::DrawLevels(PaneDrawer& d, const PaneScale& scale) { LevelLine(d, scale, scale.Y(100)); }

void Momentum::DrawSeries(PaneDrawer& d, const PaneScale& scale) {
  d.UsePen(PenStyle::Solid, d.LineWidth(), Colour());
  SeriesLine(d, scale, Values(0), ValidCount(), 0, rect_.right, NonZero, Never);
}

void Momentum::AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const {
  labels.push_back({AxisLabel::Top, 0, Printf("%.2lf", top_)});
  labels.push_back({AxisLabel::Centred, scale.Y(100), "100.00"});
  labels.push_back({AxisLabel::Bottom, 0, Printf("%.2lf", bottom_)});
}

}  // namespace fw::inds
