// RSI calculation: gains and losses averaged with a period that grows from 1 to p.
#include "inds/Rsi.h"

#include <algorithm>

#include "inds/IndicatorUtil.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds {

Rsi::Rsi() {
  UseArrays(2);
  color_ = 0x71B33C;
  color2_ = 0xFFFFFF;
  bottom_ = 0;
  top_ = 100;
}

ProfileKeys Rsi::Keys() {
  return {{"period", &period_, nullptr},
          {"period2", &period2_, nullptr},
          {"color", &color_, nullptr},
          {"color2", &color2_, nullptr},
          {"price", &price_, nullptr}};
}

bool Rsi::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Rsi*>(&other);
  return o && period_ == o->period_ && period2_ == o->period2_ && price_ == o->price_;
}

namespace {
// One line over bars [0, n), p < n. The averages grow their period from 1 to p; from p on, when
// values are shown, G·(p − 1)/p + gain/p is taken as one multiplication and one addition, so the
// chain from bar to bar holds no division, and 100·rs/(1 + rs) as 100·G/(G + Lo).
template <class Term>
void RsiLine(const core::Bar* ahead, int32_t n, int32_t p, Term term, double* out) {
  double g = 0;
  double lo = 0;
  double prev = term(0);
  for (int32_t i = 1; i < p; ++i) {
    const double m = i;
    const double cur = term(i);
    const double d = cur - prev;
    prev = cur;
    const double gain = d > 0 ? d : 0.0;
    const double loss = d <= 0 ? -d : 0.0;
    g = (g * (m - 1) + gain) / m;
    lo = (lo * (m - 1) + loss) / m;
  }
  ZeroRange(out, 0, p);
  const double keep = double(p - 1) / p;
  const double part = 1.0 / p;
  constexpr double kNoLoss = 100 * 100.0 / (1 + 100.0);  // rs = 100 when nothing was lost
  StreamPositions<1>(
      {out}, p, n, ahead, [&](int32_t i, double* v) __attribute__((always_inline)) {
        const double cur = term(i);
        const double d = cur - prev;
        prev = cur;
        const double gain = IfGreater(d, 0.0, d, 0.0);
        const double loss = IfGreater(d, 0.0, 0.0, -d);
        g = g * keep + gain * part;
        lo = lo * keep + loss * part;
        v[0] = lo != 0 ? 100 * g / (g + lo) : kNoLoss;
      });
}
}  // namespace

void Rsi::Calculate(const ChartRecord& record) {
  const int32_t n = BeginCalculation(record);
  if (!n) return;
  double* first = Array(0);
  double* second = Array(1);
  const int32_t p1 = period_;
  const int32_t p2 = period2_;
  // A period of 0 or less would divide by zero: such a line has no values.
  if (p1 <= 0 || p1 >= n) ZeroRange(first, 0, n);
  if (p2 <= 0 || p2 >= n) ZeroRange(second, 0, n);
  WithPriceTerm(record, price_, [&](auto term, auto src) {
    if (p1 > 0 && p1 < n) RsiLine(src.Ahead(), n, p1, term, first);
    if (p2 > 0 && p2 < n) RsiLine(src.Ahead(), n, p2, term, second);
  });
}

std::string Rsi::Title() const {
  return period2_ > 0 ? Printf("RSI(%d,%d)", period_, period2_) : Printf("RSI(%d)", period_);
}

void Rsi::CursorRows(int32_t b, std::vector<CursorRow>& rows) const {
  rows.push_back(Row(" V: ", "%.4lf ", 0, b));
  if (period2_ > 0) rows.push_back(Row(" S: ", "%.4lf ", 1, b));
}

void Rsi::DrawLevels(PaneDrawer& d, const PaneScale& scale) { PercentLevels(d, scale); }

void Rsi::DrawSeries(PaneDrawer& d, const PaneScale& scale) {
  d.UsePen(PenStyle::Solid, d.LineWidth(), Colour());
  SeriesLine(d, scale, Values(0), ValidCount(), 0, rect_.right, NonZero, Never);
  if (period2_ <= 0 || period2_ >= ValidCount()) return;
  d.UsePen(PenStyle::Dashed, d.LineWidth(), Colour2());
  SeriesLine(d, scale, Values(1), ValidCount(), 0, rect_.right, NonZero, Never);
}

void Rsi::AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const {
  PercentAxis(scale, {"0", "25", "50", "75", "100"}, labels);
}

}  // namespace fw::inds
