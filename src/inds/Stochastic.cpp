// Stochastic calculation; work arrays hold close − lowest and highest − lowest per bar.
#include "inds/Stochastic.h"

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"
#include "inds/MaMethod.h"

namespace fw::inds {

Stochastic::Stochastic() {
  // Arrays 0 and 1 carry %K and %D; 2 and 3 are the work arrays that Calculate fills.
  UseArrays(2, 2);
  color_ = 0x8E8E38;
  bottom_ = 0;
  top_ = 100;
}

ProfileKeys Stochastic::Keys() {
  return {{"color", &color_, nullptr},     {"kperiod", &kPeriod_, nullptr},       {"dperiod", &dPeriod_, nullptr},
          {"slowing", &slowing_, nullptr}, {"pricefield", &priceField_, nullptr}, {"method", &method_, nullptr}};
}

bool Stochastic::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Stochastic*>(&other);
  return o && kPeriod_ == o->kPeriod_ && dPeriod_ == o->dPeriod_ && slowing_ == o->slowing_ && method_ == o->method_;
}

void Stochastic::Calculate(const ChartRecord& record) {
  const int32_t kp = kPeriod_;
  const int32_t dp = dPeriod_;
  const int32_t sp = slowing_;
  const int32_t n = BeginCalculation(record, 1, kp >= 1 && dp >= 1 && sp >= 1);
  if (!n) return;
  double* k = Array(0);
  double* d = Array(1);
  double* above = Array(2);  // C(e) − LL(e)
  double* range = Array(3);  // HH(e) − LL(e)
  WithPrices(record, [&](auto src) {
    auto report = [&](int32_t e, double hh, double ll) {
      above[e] = src.Close(e) - ll;
      range[e] = hh - ll;
    };
    // Run is told to report from bar kp, one later than the first full window needs. With kp = 5
    // the first report covers bars 1 to 5, and the work arrays hold nothing usable before bar 5.
    if (kp < n) {
      // Field 0 measures the range by highs and lows; any other number uses closes for both ends.
      if (priceField_ == 0)
        window_.Run(
            n, kp, kp, [src](int32_t i) { return src.High(i); }, [src](int32_t i) { return src.Low(i); }, report);
      else
        window_.Run(
            n, kp, kp, [src](int32_t i) { return src.Close(i); }, [src](int32_t i) { return src.Close(i); }, report);
    }
  });

  // Summed in 64 bits, because two large periods could overflow 32. The defaults 5 and 3 give 8,
  // so bars 0 to 7 of %K are zero.
  const int64_t kStart = int64_t(kp) + sp;
  ZeroRange(k, 0, int32_t(std::min<int64_t>(n, kStart)));
  if (kStart < n) {
    avg::WindowSums(above, sp, int32_t(kStart), n, k);
    // Array d is borrowed here for the sums of the ranges, which saves a third work array.
    avg::WindowSums(range, sp, int32_t(kStart), n, d);
    // Slowing divides sum by sum instead of averaging the quotients: sums of 6 above the low and 8
    // of range give 75. A range sum of zero gives 0 in place of a division by zero.
    for (int32_t e = int32_t(kStart); e < n; ++e) k[e] = d[e] == 0 ? 0.0 : k[e] / d[e] * 100;
  }

  // The first bar with dp real %K values behind it: for 5, 3, 3 it is bar 10, averaging bars 8 to
  // 10.
  const int64_t s0 = kStart + dp - 1;
  // Wipes the borrowed range sums; it must come after the %K loop and before the averages.
  ZeroRange(d, 0, n);
  if (method_ == kMaExponential) {
    // The exponential average is given start 0 instead of s0, so it runs even when s0 lies past
    // the data.
    avg::Exponential(k, n, dp, 0, d);
  } else if (s0 < n) {
    const int32_t first = int32_t(s0);
    switch (method_) {
      case kMaSimple: avg::Simple(k, n, dp, first, d); break;
      case kMaSmoothed: avg::Smoothed(k, n, dp, first, d); break;
      case kMaLinearWeighted: avg::LinearWeighted(k, n, dp, first, d); break;
      // An unknown method leaves %D at zero throughout.
      default: break;
    }
  }
}

std::string Stochastic::Title() const { return Printf("Stochastic(%d,%d,%d)", kPeriod_, dPeriod_, slowing_); }

void Stochastic::CursorRows(int32_t b, std::vector<CursorRow>& rows) const {
  rows.push_back(Row(" V: ", "%.4lf ", 0, b));
  rows.push_back(Row(" S: ", "%.4lf ", 1, b));
}

void Stochastic::DrawLevels(PaneDrawer& d, const PaneScale& scale) { PercentLevels(d, scale); }

void Stochastic::DrawSeries(PaneDrawer& d, const PaneScale& scale) {
  const int64_t kStart = int64_t(kPeriod_) + slowing_;
  const int64_t dStart = kStart + dPeriod_;
  const double* k = Values(0);
  d.UsePen(PenStyle::Solid, d.LineWidth(), Colour());
  // Zero is a genuine reading once %K has begun, but mere filler before that. The tests therefore
  // judge a zero by its bar number, while a nonzero value passes anywhere.
  SeriesLine(
      d, scale, k, ValidCount(), 0, rect_.right, [&](int32_t i, double v) { return v != 0 || i >= kStart - 1; },
      [&](int32_t i) { return i < kStart && k[i] == 0; });
  d.UsePen(PenStyle::Dashed, d.LineWidth(), kSignalColour);
  SeriesLine(
      d, scale, Values(1), ValidCount(), 0, rect_.right, [&](int32_t i, double v) { return v != 0 || i >= dStart; },
      Never);
}

void Stochastic::AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const {
  PercentAxis(scale, {"0", "25", "50", "75", "100"}, labels);
}

}  // namespace fw::inds
