// Alligator calculation with its cache of the last symbol, period and bar count.
#include "inds/Alligator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"
#include "inds/MaMethod.h"
#include "inds/PaneDraw.h"

namespace fw::inds {

Alligator::Alligator() { UseArrays(3, 1); }  // work array: the applied prices

ProfileKeys Alligator::Keys() {
  return {{"color", &colours_[0], nullptr},  {"period", &periods_[0], nullptr},  {"shift", &shifts_[0], nullptr},
          {"color2", &colours_[1], nullptr}, {"period2", &periods_[1], nullptr}, {"shift2", &shifts_[1], nullptr},
          {"color3", &colours_[2], nullptr}, {"period3", &periods_[2], nullptr}, {"shift3", &shifts_[2], nullptr},
          {"method", &method_, nullptr},     {"price", &price_, nullptr}};
}

// Colours are left out: two objects that differ only in colour count as the same.
bool Alligator::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Alligator*>(&other);
  if (!o || method_ != o->method_ || price_ != o->price_) return false;
  for (int l = 0; l < 3; ++l)
    if (periods_[l] != o->periods_[l] || shifts_[l] != o->shifts_[l]) return false;
  return true;
}

// Changed parameters make the stored values useless for an incremental pass.
void Alligator::SetLine(int line, int32_t period, int32_t shift, uint32_t colour) {
  // `line` must be 0, 1 or 2, as it indexes the arrays unchecked. A new colour alone also clears
  // the cache, at the cost of one full pass.
  periods_[line] = period;
  shifts_[line] = shift;
  colours_[line] = static_cast<int32_t>(colour);
  cacheCount_ = 0;
}
void Alligator::SetMethod(int32_t m) {
  method_ = m;
  cacheCount_ = 0;
}
void Alligator::SetPrice(int32_t p) {
  price_ = p;
  cacheCount_ = 0;
}

// Fills the three lines from the applied prices, either whole or, when the same symbol and period
// come back with the same number of bars or one more, only from the last bar of the former pass.
// Other changes in the count lead to a full pass.
void Alligator::Calculate(const ChartRecord& record) {
  const int32_t bars = BarsOf(record);
  bool usable = true;
  // One period that is not positive or exceeds the bar count makes the whole calculation unusable,
  // not just its own line.
  for (const int32_t period : periods_) usable = usable && period > 0 && bars >= period;
  const int32_t c = cacheCount_;
  // Decided before the start below, which sets the valid count anew.
  const bool incremental = c > 0 && ValidCount() > 0 && Capacity() >= bars && (bars == c || bars == c + 1) &&
                           std::memcmp(cacheSymbol_, record.symbol, sizeof cacheSymbol_) == 0 &&
                           cachePeriod_ == record.period;
  // An incremental pass finds the arrays large enough, so the growth keeps them as they are.
  const int32_t n = BeginCalculation(record, 1, usable, true);
  if (!n) {
    // Forgetting the count forces a full pass next time.
    cacheCount_ = 0;
    return;
  }
  double* x = Array(3);
  // Only the newest prices can have changed in an incremental pass; older ones are as stored.
  const int32_t priceFrom = incremental ? c - 1 : 0;
  FillPrices(record.bars + priceFrom, n - priceFrom, price_, x + priceFrom);

  for (int l = 0; l < 3; ++l) {
    const int32_t p = periods_[l];
    double* out = Array(l);
    int32_t from = 0;
    if (incremental) {
      // The exponential average needs only the value before it, so it can start at 1; the others
      // need p prices and start at p − 1 at the earliest.
      from = method_ == kMaExponential ? std::max(1, c - 1) : std::max(p - 1, c - 1);
    } else {
      // The usable check guarantees p ≤ n, so this stays within the bars. Zero stands for "no
      // value" in DataRows.
      ZeroRange(out, 0, p);
      if (method_ < kMaSimple || method_ > kMaLinearWeighted) ZeroRange(out, 0, n);
    }
    recomputedFrom_[l] = from;
    switch (method_) {
      case kMaSimple: avg::Simple(x, n, p, from, out); break;
      case kMaExponential: avg::Exponential(x, n, p, from, out); break;
      case kMaSmoothed:
        // The smoothed average carries a running sum, kept per line in smoothedSum_. A full pass,
        // or one whose former count equalled the period, starts it afresh; later ones go on from
        // the stored sum.
        if (from <= p - 1) avg::Smoothed(x, n, p, p - 1, out, &smoothedSum_[l]);
        else avg::SmoothedContinue(x, n, p, from, smoothedSum_[l], out, &smoothedSum_[l]);
        break;
      case kMaLinearWeighted: avg::LinearWeighted(x, n, p, from, out); break;
      default: ZeroRange(out, from, n); break;
    }
  }
  // Symbol, period and count are stored together once the lines are filled, as the next pass uses
  // them to decide whether the arrays can be continued.
  std::memcpy(cacheSymbol_, record.symbol, sizeof cacheSymbol_);
  cachePeriod_ = record.period;
  cacheCount_ = n;
}

void Alligator::DrawPane(Canvas& c, const ChartColors& colours, ChartRecord& record) {
  const PaneScale scale = OverlayScale(record);
  if (!record.pricePane.HasArea() || !scale.Valid()) return;
  PaneDrawer d(c, colours, record);
  c.SetClip(OverlayClip(record.pricePane));
  for (int line : {kJaw, kTeeth, kLips}) {
    d.UsePen(PenStyle::Solid, d.LineWidth(), LineColour(line));
    SeriesLine(d, scale, Values(line), ValidCount(), shifts_[line], record.pricePane.right, Positive, Never);
  }
  // The clip is lifted before the title, so it limits the lines alone.
  c.ClearClip();
  DrawOverlayTitle(d, labelRow_, Label());
}

void Alligator::DataRows(int32_t b, int32_t digits, std::vector<DataRow>& rows) const {
  DataRow row{Label(), {}};
  for (int line : {kJaw, kTeeth, kLips}) {
    // A line is drawn shifted, so bar b shows the value computed `shift` bars earlier: with shift
    // 8, bar 100 shows value 92. The 64-bit type keeps the subtraction from overflowing.
    const int64_t i = int64_t(b) - shifts_[line];
    const double* v = Values(line);
    // A line without a value is left out altogether, so the row may hold fewer than three numbers,
    // or none.
    if (!v || i < 0 || i >= ValidCount() || v[i] == 0 || !std::isfinite(v[i])) continue;
    if (!row.value.empty()) row.value += ' ';
    row.value += Printf("%.*f", std::clamp(digits, 0, 8), v[i]);
  }
  rows.push_back(std::move(row));
}

std::string Alligator::Label() const {
  return Printf("%s(%d,%d,%d)", "Alligator", periods_[kJaw], shifts_[kJaw], shifts_[kTeeth]);
}

void Alligator::DrawCursorValues(Canvas& c, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t) {
  const int32_t b = BarUnderCursor(record, record.pricePane, x);
  if (b < 0) return;
  PaneDrawer d(c, colours, record);
  std::vector<CursorRow> rows;
  const char* labels[3] = {" Jaw: ", " Teeth: ", " Lips: "};
  const int decimals = std::clamp(Decimals(record), 0, 10);
  for (int line : {kJaw, kTeeth, kLips}) {
    const int64_t i = int64_t(b) - shifts_[line];
    const double* v = Values(line);
    // Unlike in DataRows, a line with no value at this bar keeps its row with an empty text, so
    // there are three rows at every bar, and a stored zero is printed.
    rows.push_back({labels[line], i >= 0 && i < ValidCount() && v ? Printf("%.*f ", decimals, v[i]) : ""});
  }
  DrawOverlayRows(d, labelRow_, Label(), rows, " Teeth: ", true);
}

}  // namespace fw::inds
