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
  const int32_t n = BarsOf(record);
  const int32_t p = period_;
  if (n < 1 || p <= 0 || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  double* out = Array(0);
  ZeroRange(out, 0, std::min(p, n));
  if (p >= n) return;
  WithPrices(record, [&](auto src) {
    window_.Run(
        n, p, p, [src](int32_t i) { return src.High(i); }, [src](int32_t i) { return src.Low(i); },
        [&](int32_t i, double highest, double lowest) {
          const double hh = std::max(-1.0, highest);
          const double ll = std::min(500000.0, lowest);
          out[i] = hh == ll ? 0.0 : -(hh - src.Close(i)) * 100 / (hh - ll);
        });
  });
}

}  // namespace fw::inds
