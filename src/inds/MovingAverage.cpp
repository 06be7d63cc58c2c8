// Moving Average calculation.
#include "inds/MovingAverage.h"

#include <cstring>

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"
#include "inds/MaMethod.h"
#include "inds/PaneDraw.h"
#include "inds/kernels/Columns.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds {

MovingAverage::MovingAverage() {
  UseArrays(1);
  period_ = 21;
  color_ = 0x0000FF;
}

ProfileKeys MovingAverage::Keys() {
  return {{"color", &color_, nullptr},
          {"period", &period_, nullptr},
          {"method", &method_, nullptr},
          {"shift", &shift_, nullptr},
          {"price", &price_, nullptr}};
}

// A bad period becomes 14, not the constructor's 21. The method is not corrected here: Calculate
// gives no values for an unknown one and Label falls back to "MA".
void MovingAverage::AfterLoad() { FixPeriod(period_); }

// The cast gives null for another kind, which makes the result false. Colours are not compared.
bool MovingAverage::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const MovingAverage*>(&other);
  return o && period_ == o->period_ && shift_ == o->shift_ && method_ == o->method_ && price_ == o->price_;
}

// Works in three steps whose order matters: the average is computed unshifted, its warm-up
// positions are zeroed, and only then is the whole array moved by shift_.
void MovingAverage::Calculate(const ChartRecord& record) {
  const int32_t p = period_;
  const int32_t n = BeginCalculation(record, 1, p >= 1);
  if (!n) return;
  double* out = Array(0);
  // The first full window ends at bar p - 1. For p = 21 and 100 bars, 20 positions are blanked;
  // with 5 bars all 5 are, which covers the branches below that write nothing when n < p.
  const int32_t warm = std::min(p - 1, n);
  const double dp = p;
  // Division costs several multiplications' time: the running loops multiply by 1/p instead
  // (at most one unit in the last place apart).
  const double perTerm = 1 / dp;
  // No branch below writes for an unknown method, and the array may still hold values of an
  // earlier calculation.
  if (method_ < kMaSimple || method_ > kMaLinearWeighted) ZeroRange(out, 0, n);
  const double* column = ColumnOf(record, price_);
  // The two averages that are chains from one value to the next, over a column: a vector of
  // positions at a time from the one before.
  if (column && method_ == kMaExponential) {
    // For p = 9 the newest price weighs 0.2 and the previous average 0.8. The chain starts from
    // the first price.
    const double k = 2.0 / (p + 1);
    out[0] = column[0];
    cols::LinearRecurrence(column + 1, n - 1, k, 1 - k, out[0], out + 1, true);
  } else if (column && method_ == kMaSmoothed) {
    if (n >= p) {
      // The seed is the plain mean of the first p prices. Each later value is 1/p of the new price
      // plus (p - 1)/p of the value before.
      out[p - 1] = avg::ExactSum([column](int32_t i) { return column[i]; }, p, p - 1) / dp;
      cols::LinearRecurrence(column + p, n - p, perTerm, double(p - 1) / dp, out[p - 1], out + p, true);
    }
  } else {
    // One pass straight over the bars for every method, the running values in registers.
    WithPriceTerm(record, price_, [&](auto term, auto src) {
      const core::Bar* bars = src.Ahead();
      switch (method_) {
        case kMaSimple: {
          if (n < p) break;
          // The sum carries state from bar to bar, so Start comes first and Next must follow for
          // p, p + 1 and so on in order. With p = 3 and prices 1, 2, 3, 4 the results are 2 at bar
          // 2 and 3 at bar 3.
          avg::SlidingSum<decltype(term)> sum(term, p);
          out[p - 1] = sum.Start(p - 1) / dp;
          StreamPositions<1>(
              {out}, p, n,
              bars, [&](int32_t i, double* v) __attribute__((always_inline)) { v[0] = sum.Next(i) * perTerm; });
          break;
        }
        case kMaExponential: {
          const double k = 2.0 / (p + 1);
          const double k1 = 1 - k;
          double prev = term(0);
          out[0] = prev;
          StreamPositions<1>(
              {out}, 1, n, bars, [&](int32_t i, double* v) __attribute__((always_inline)) {
                v[0] = prev = term(i) * k + prev * k1;
              });
          break;
        }
        case kMaSmoothed: {
          if (n < p) break;
          double sum = avg::ExactSum(term, p, p - 1);
          out[p - 1] = sum / dp;
          const double keep = double(p - 1) / dp;  // S − S/p as one multiplication
          StreamPositions<1>(
              {out}, p, n, bars, [&](int32_t i, double* v) __attribute__((always_inline)) {
                // The running value is p times the average. With p = 3 and prices 1, 2, 3, 5 it
                // goes from 6 to 6 * 2/3 + 5 = 9, so the average goes from 2 to 3.
                sum = sum * keep + term(i);
                v[0] = sum * perTerm;
              });
          break;
        }
        case kMaLinearWeighted: {
          if (n < p) break;
          // NOLINTNEXTLINE(bugprone-integer-division): p * (p + 1) is even, so the division is exact
          const double weights = double(int64_t(p) * (p + 1) / 2);
          // For p = 4 the weights total 4 * 5 / 2 = 10, so the factor is 0.1.
          const double perWeight = 1 / weights;
          avg::SlidingWeightedSum<decltype(term)> sum(term, p);
          out[p - 1] = sum.Start(p - 1) / weights;
          StreamPositions<1>(
              {out}, p, n,
              bars, [&](int32_t i, double* v) __attribute__((always_inline)) { v[0] = sum.Next(i) * perWeight; });
          break;
        }
        default: break;
      }
    });
  }
  // The exponential chain needs its early values to reach bar p - 1, so they can be cleared only
  // now.
  ZeroRange(out, 0, warm);

  const int32_t s = shift_;
  if (s > 0) {
    // The ranges overlap, hence memmove. With n = 5 and s = 2, values 0 to 2 land on 2 to 4, the
    // last two drop out and positions 0 and 1 become zero.
    if (s < n) std::memmove(out + s, out, size_t(n - s) * sizeof(double));
    ZeroRange(out, 0, std::min(s, n));
  } else if (s < 0) {
    // Negated in 64 bits because the lowest int32_t has no positive counterpart. A shift of -2 on
    // 5 bars moves values 2 to 4 to the front and zeroes positions 3 and 4.
    const int64_t t = -int64_t(s);
    if (t < n) std::memmove(out, out + t, size_t(n - t) * sizeof(double));
    ZeroRange(out, int32_t(std::max<int64_t>(n - t, 0)), n);
  }
}

void MovingAverage::DrawPane(Canvas& c, const ChartColors& colours, ChartRecord& record) {
  const PaneScale scale = OverlayScale(record);
  if (!record.pricePane.HasArea() || !scale.Valid()) return;
  PaneDrawer d(c, colours, record);
  c.SetClip(OverlayClip(record.pricePane));
  d.UsePen(PenStyle::Solid, d.LineWidth(), Colour());
  SeriesLine(d, scale, Values(0), ValidCount(), 0, record.pricePane.right, Positive, Never);
  // The clip covers the line only and must be lifted before the title is drawn.
  c.ClearClip();
  DrawOverlayTitle(d, labelRow_, Label());
}

std::string MovingAverage::Label() const {
  // The range check keeps an unknown method from a profile from indexing past the label table.
  const char* label = method_ >= 0 && method_ < kMaMethodCount ? kMaMethodLabels[method_] : "MA";
  return Printf("%s(%d,%d)", label, period_, shift_);
}

void MovingAverage::DrawCursorValues(Canvas& c, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t) {
  PaneDrawer d(c, colours, record);
  DrawOverlayValue(d, *this, labelRow_, Label(), x);
}

}  // namespace fw::inds
