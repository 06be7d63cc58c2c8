// Momentum calculation. A zero older price would give no finite value: that bar has none (0).
#include "inds/Momentum.h"

#include <algorithm>
#include <cmath>

#include "inds/ColumnKernels.h"
#include "inds/IndicatorUtil.h"
#include "inds/StreamOut.h"

namespace fw::inds {

Momentum::Momentum() {
  UseArrays(1);
  color_ = 0xFF901E;
}

ProfileKeys Momentum::Keys() {
  return {{"color", &color_, nullptr}, {"period", &period_, nullptr}, {"price", &price_, nullptr}};
}

void Momentum::AfterLoad() { FixPeriod(period_); }

bool Momentum::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Momentum*>(&other);
  return o && period_ == o->period_ && price_ == o->price_;
}

void Momentum::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  const int32_t p = period_;
  if (n < 1 || p < 1 || n < p || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  double* out = Array(0);
  const core::Bar* b = record.bars;
  ZeroRange(out, 0, p);
  if (const double* column = ColumnOf(record, price_)) {
    cols::PercentOfEarlier(column, p, p, n, out);
    return;
  }
  WithAppliedPrice(price_, [&](auto price) {
    auto one = [&](int32_t i) __attribute__((always_inline)) {
      const double m = price(b[i]) * 100 / price(b[i - p]);
      return std::isfinite(m) ? m : 0.0;
    };
    int32_t i = p;
#if defined(__SSE2__)
    // Two positions per division instruction: the divisions, not the bars, set the pace here.
    if (i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0) {
      out[i] = one(i);
      ++i;
    }
    if ((reinterpret_cast<uintptr_t>(out + i) & 15) == 0) {
      const __m128d hundred = _mm_set1_pd(100);
      const __m128d zero = _mm_setzero_pd();
      for (; i + 2 <= n; i += 2) {
        __builtin_prefetch(b + std::min(i + kPrefetchAhead, n - 1));
        const __m128d now = _mm_set_pd(price(b[i + 1]), price(b[i]));
        const __m128d then = _mm_set_pd(price(b[i + 1 - p]), price(b[i - p]));
        const __m128d m = _mm_div_pd(_mm_mul_pd(now, hundred), then);
        const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(m, m), zero);  // false for ±inf and NaN
        _mm_stream_pd(out + i, _mm_and_pd(m, finite));
      }
      _mm_sfence();
    }
#endif
    for (; i < n; ++i) out[i] = one(i);
  });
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
