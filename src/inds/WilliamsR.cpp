// Williams %R calculation.
#include "inds/WilliamsR.h"

#include <algorithm>

#include "inds/IndicatorUtil.h"

namespace fw::inds {

WilliamsR::WilliamsR() {
  UseArrays(1);
  color_ = 0xD0E040;
  bottom_ = -100;
  top_ = 0;
}

void WilliamsR::Calculate(const ChartRecord& record) {
  const int32_t p = period_;
  const int32_t n = BeginCalculation(record, 1, p > 0);
  if (!n) return;
  double* out = Array(0);
  // The first p bars have no value and stay 0; when p reaches n, that is the whole array.
  ZeroRange(out, 0, std::min(p, n));
  if (p >= n) return;
  WithPrices(record, [&](auto src) {
    window_.Run(
        n, p, p, [src](int32_t i) { return src.High(i); }, [src](int32_t i) { return src.Low(i); },
        [&](int32_t i, double highest, double lowest) {
          // The highest is held to at least -1 and the lowest to at most 500000; prices between
          // these limits pass unchanged.
          const double hh = std::max(-1.0, highest);
          const double ll = std::min(500000.0, lowest);
          // With high 110, low 100 and close 103 the result is -7 * 100 / 10 = -70. A window
          // without any range gives 0 instead of a division by zero.
          out[i] = hh == ll ? 0.0 : -(hh - src.Close(i)) * 100 / (hh - ll);
        });
  });
}

std::string WilliamsR::Title() const { return Printf("%%R(%d)", period_); }

void WilliamsR::CursorRows(int32_t b, std::vector<CursorRow>& rows) const {
  rows.push_back(Row(" V: ", "%.4lf ", 0, b));
}

void WilliamsR::DrawLevels(PaneDrawer& d, const PaneScale& scale) { PercentLevels(d, scale); }

void WilliamsR::DrawSeries(PaneDrawer& d, const PaneScale& scale) {
  d.UsePen(PenStyle::Solid, d.LineWidth(), Colour());
  SeriesLine(d, scale, Values(0), ValidCount(), 0, rect_.right, NonZero, Never);
}

void WilliamsR::AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const {
  // Texts run from bottom to top, as PercentAxis expects, and match the fixed range of -100 to 0.
  PercentAxis(scale, {"-100", "-75", "-50", "-25", "0"}, labels);
}

}  // namespace fw::inds
