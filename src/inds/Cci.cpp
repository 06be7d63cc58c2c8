// CCI calculation; arrays: CCI, then the prices and the mean deviations.
#include "inds/Cci.h"

#include <algorithm>

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"
#include "inds/kernels/Columns.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds {

Cci::Cci() {
  UseArrays(1, 2);
  color_ = 0xAAB220;
}

ProfileKeys Cci::Keys() {
  return {{"color", &color_, nullptr}, {"period", &period_, nullptr}, {"price", &price_, nullptr}};
}

void Cci::AfterLoad() { FixPeriod(period_); }

bool Cci::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Cci*>(&other);
  return o && period_ == o->period_ && price_ == o->price_;
}

void Cci::Calculate(const ChartRecord& record) {
  const int32_t p = period_;
  const int32_t n = BeginCalculation(record, p, p >= 1);
  if (!n) return;
  double* cci = Array(0);
  double* price = Array(1);
  double* md = Array(2);
  const double dp = p;
  const double perTerm = 1 / dp;  // multiplications in the loops, not divisions
  const double deviationScale = 0.015 / dp;
  // By blocks that start at re-seed positions of the sums: the prices of a block and their
  // averages first (they stay in the cache), then the deviations and the values of the whole
  // block at once.
  constexpr int32_t kBlock = 1024;
  static_assert(avg::kReseedEvery % kBlock == 0);
  double mean[kBlock];
  double dev[kBlock];                            // deviation sums
  const bool typical = price_ == kPriceTypical;  // the one price with a true division
  WithPriceTerm(record, price_, [&](auto priceOf, auto src) {
    // Locals, not captures: what the loops carry from position to position stays in registers
    // (the stores to the arrays could otherwise overwrite it, as far as the compiler knows).
    double lo = 1000.0;
    double hi = -1000.0;
    auto at = [price](int32_t j) { return price[j]; };
    avg::SlidingSum<decltype(at)> sum(at, p);
    const core::Bar* ahead = src.Ahead();
    auto fill = [&](int32_t from, int32_t to) {
      for (int32_t j = from; j < to; ++j) price[j] = priceOf(j);
    };
    for (int32_t c = 0; c < n; c += kBlock) {
      const int32_t e = std::min(n, c + kBlock);
      const int32_t from = std::max(c, p - 1);
      if (from >= e) {
        fill(c, e);
        continue;
      }
      fill(c, from + 1);
      mean[0] = sum.Start(from) * perTerm;
      // Prices and averages in one loop: the running sum's additions wait on the bars anyway.
      int32_t i = from + 1;
      for (; i + 2 <= e; i += 2) {
        FetchAhead(ahead, i, n);
        if (typical) {
          DividePair(src.High(i) + src.Low(i) + src.Close(i), src.High(i + 1) + src.Low(i + 1) + src.Close(i + 1), 3, 3,
                     price[i], price[i + 1]);
        } else {
          price[i] = priceOf(i);
          price[i + 1] = priceOf(i + 1);
        }
        mean[i - from] = sum.Next(i, price[i]) * perTerm;
        mean[i + 1 - from] = sum.Next(i + 1, price[i + 1]) * perTerm;
      }
      for (; i < e; ++i) {
        price[i] = priceOf(i);
        mean[i - from] = sum.Next(i, price[i]) * perTerm;
      }
      const int32_t count = e - from;
      const double* x = price + from;
      avg::DeviationSums(price, mean, p, from, e, dev);
      cols::DeviationQuotients(x, mean, dev, deviationScale, count, cci + from, md + from, lo, hi);
    }
    bottom_ = lo;
    top_ = hi;
  });
  ZeroRange(cci, 0, p - 1);
  ZeroRange(md, 0, p - 1);
}

std::string Cci::Title() const { return Printf("CCI(%d)", period_); }

void Cci::CursorRows(int32_t b, std::vector<CursorRow>& rows) const { rows.push_back(Row(" V: ", "%.4lf ", 0, b)); }

void Cci::DrawLevels(PaneDrawer& d, const PaneScale& scale) {
  for (double level : {0.0, 100.0, -100.0}) LevelLine(d, scale, scale.Y(level));
}

void Cci::DrawSeries(PaneDrawer& d, const PaneScale& scale) {
  d.UsePen(PenStyle::Solid, d.LineWidth(), Colour());
  SeriesLine(
      d, scale, Values(0), ValidCount(), 0, rect_.right, [](int32_t, double) { return true; }, Never);
}

void Cci::AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const {
  for (double level : {0.0, 100.0, -100.0}) labels.push_back({AxisLabel::Above, scale.Y(level), Printf("%.0f", level)});
}

}  // namespace fw::inds
