// ADX calculation: directional movement, the two smoothed lines and their spread.
#include "inds/Adx.h"

#include <algorithm>
#include <cmath>

#include "inds/IndicatorUtil.h"
#include "inds/kernels/Columns.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds {

// Array 0 holds ADX, array 1 +DI and array 2 -DI; the calculation, the cursor rows and the drawing
// all rely on this order.
Adx::Adx() {
  UseArrays(3);
  color_ = 0x8E8E38;
  color2_ = 0x008B8B;
  bottom_ = 0;
  top_ = 100;
}

ProfileKeys Adx::Keys() {
  return {{"period", &period_, nullptr},
          {"color", &color_, nullptr},
          {"color2", &color2_, nullptr},
          {"color3", &color3_, nullptr},
          {"price", &price_, nullptr}};
}

void Adx::AfterLoad() { FixPeriod(period_); }

// Colours are left out: two indicators that differ in colour alone count as the same.
bool Adx::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Adx*>(&other);
  return o && period_ == o->period_ && price_ == o->price_;
}

void Adx::Calculate(const ChartRecord& record) {
  const int32_t p = period_;
  const int32_t n = BeginCalculation(record, p, p > 0);
  if (!n) return;
  double* adx = Array(0);
  double* plus = Array(1);
  double* minus = Array(2);
  // Weights of an exponential average: for period 14 the new value counts 2/15 and the previous
  // average 13/15.
  const double k = 2.0 / (p + 1);
  const double k1 = 1 - k;
  // By blocks of bars that stay in the cache: the directional moves of the whole block, the two
  // lines (a vector of positions at a time), their spread, its average, then the block's values
  // out past the cache. Each stage is a vector loop; only the averages carry a chain.
  constexpr int32_t kBlock = 256;
  double highs[kBlock + 1];  // bars c − 1 .. e − 1, when the record has no columns
  double lows[kBlock + 1];
  double prices[kBlock];  // applied prices of bars c − 1 .. e − 2, when not a column
  double pdi[kBlock];
  double mdi[kBlock];
  double pd[kBlock];
  double md[kBlock];
  double dx[kBlock];
  double a[kBlock];
  // Both columns or neither, since the copy loop below fills highs and lows together.
  const bool columns = record.columns.high && record.columns.low;
  const double* highColumn = columns ? record.columns.high : nullptr;
  const double* lowColumn = columns ? record.columns.low : nullptr;
  const double* priceColumn = ColumnOf(record, price_);
  WithPriceTerm(record, price_, [&](auto price, auto src) {
    // These carry the three averages from one block to the next, so the result does not depend on
    // where blocks begin.
    double pdLast = 0;
    double mdLast = 0;
    double aLast = 0;
    // Starts at bar 1 because a move compares a bar with the one before. With 600 bars the blocks
    // are 1 to 256, 257 to 512 and 513 to 599.
    for (int32_t c = 1; c < n; c += kBlock) {
      const int32_t e = std::min(n, c + kBlock);
      const int32_t count = e - c;
      // Whether column or local copy, index 0 is bar c - 1, which is why highs and lows have one
      // element more than the block.
      const double* h = highColumn ? highColumn + c - 1 : highs;
      const double* l = lowColumn ? lowColumn + c - 1 : lows;
      const double* before = priceColumn ? priceColumn + c - 1 : prices;
      if (!highColumn)
        for (int32_t j = 0; j <= count; ++j) {
          highs[j] = src.High(c - 1 + j);
          lows[j] = src.Low(c - 1 + j);
        }
      if (!priceColumn)
        for (int32_t j = 0; j < count; ++j) prices[j] = price(c - 1 + j);
      cols::DirectionalMoves(h, l, before, count, pdi, mdi);
      pdLast = cols::LinearRecurrence(pdi, count, k, k1, pdLast, pd, false);
      mdLast = cols::LinearRecurrence(mdi, count, k, k1, mdLast, md, false);
      // Values are stored from bar p on. A block that lies wholly before it still had to advance
      // the two line averages above. For period 14 the first block has from = 14 and skip = 13.
      const int32_t from = std::max(c, p);
      if (from >= e) continue;
      const int32_t skip = from - c;
      cols::DirectionalIndex(pd + skip, md + skip, e - from, dx + skip);
      aLast = cols::LinearRecurrence(dx + skip, e - from, k, k1, aLast, a + skip, false);
      StreamPositions<3>(
          {adx, plus, minus}, from, e, nullptr, [&](int32_t i, double* v) __attribute__((always_inline)) {
            v[0] = a[i - c];
            v[1] = pd[i - c];
            v[2] = md[i - c];
          });
    }
  });
  ZeroRange(plus, 0, p);
  ZeroRange(minus, 0, p);
  ZeroRange(adx, 0, p);
  // ADX, an average of averages, is blanked twice as far, provided there are that many bars. The
  // 64-bit product keeps a large period from overflowing in the test.
  if (n >= 2 * int64_t(p)) ZeroRange(adx, 0, 2 * p);
}

// Fits the scale to the visible part of all three lines. The full 0 to 100 is set first and stays
// in force on each early return.
void Adx::ComputeRange(const ChartRecord& record) {
  bottom_ = 0;
  top_ = 100;
  const int32_t n = BarsOf(record);
  int32_t first = 0;
  int32_t end = 0;
  if (record.firstVisible < 0 || n < 2 * int64_t(period_) || ValidCount() <= 0 || !rect_.HasArea() ||
      !VisibleRange(record, first, end))
    return;
  end = std::min(end, ValidCount());
  if (first >= end) return;
  double hi = Values(0)[first];
  double lo = hi;
  for (int a = 0; a < 3; ++a) {
    const double* v = Values(a);
    for (int32_t i = first; i < end; ++i) {
      hi = std::max(hi, v[i]);
      lo = std::min(lo, v[i]);
    }
  }
  // Leaves a margin in whole numbers: lines between 12.7 and 45.3 give 10 to 47. The checks below
  // keep the range within 0 to 100, and a bottom under 1 or a top over 99 snaps to the limit.
  const int64_t bottom = int64_t(lo) - 2;
  const int64_t top = int64_t(hi) + 2;
  bottom_ = bottom < 1 ? 0.0 : double(bottom);
  top_ = top > 99 ? 100.0 : double(top);
}

std::string Adx::Title() const { return Printf("ADX(%d)", period_); }

void Adx::CursorRows(int32_t b, std::vector<CursorRow>& rows) const {
  rows.push_back(Row(" V: ", "%.4lf ", 0, b));
  rows.push_back(Row(" +DI: ", "%.4lf ", 1, b));
  rows.push_back(Row(" -DI: ", "%.4lf ", 2, b));
}

void Adx::DrawLevels(PaneDrawer& d, const PaneScale& scale) { PercentLevels(d, scale); }

// ADX is drawn last, so it lies over the two dashed lines.
void Adx::DrawSeries(PaneDrawer& d, const PaneScale& scale) {
  const int64_t p = period_;
  auto all = [](int32_t, double) { return true; };
  // Marks the bars up to p, the ones Calculate blanked and the first after them; ADX uses 2 * p in
  // the same way. A 64-bit p keeps that product from overflowing.
  auto early = [p](int32_t i) { return i <= p; };
  d.UsePen(PenStyle::Dashed, d.LineWidth(), Colour2());
  SeriesLine(d, scale, Values(1), ValidCount(), 0, rect_.right, all, early);
  d.UsePen(PenStyle::Dashed, d.LineWidth(), Colour3());
  SeriesLine(d, scale, Values(2), ValidCount(), 0, rect_.right, all, early);
  d.UsePen(PenStyle::Solid, d.LineWidth(), Colour());
  SeriesLine(d, scale, Values(0), ValidCount(), 0, rect_.right, all, [p](int32_t i) { return i <= 2 * p; });
}

void Adx::AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const {
  for (int q = 0; q <= 4; ++q) {
    // Five evenly spaced values: a range of 10 to 50 is labelled 10, 20, 30, 40 and 50.
    const double v = bottom_ + q * (top_ - bottom_) / 4;
    const AxisLabel::Place place = q == 0 ? AxisLabel::Bottom : q == 4 ? AxisLabel::Top : AxisLabel::Centred;
    labels.push_back({place, scale.Y(v), Printf("%.2lf", v)});
  }
}

}  // namespace fw::inds
