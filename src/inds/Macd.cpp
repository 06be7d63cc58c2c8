// MACD calculation: both averages, the difference and its signal in one pass.
#include "inds/Macd.h"

#include "inds/Averages.h"
#include "inds/IndicatorUtil.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds {

Macd::Macd() {
  UseArrays(2);
  color_ = 0xC0C0C0;
}

ProfileKeys Macd::Keys() {
  return {{"color", &color_, nullptr},
          {"fastma", &fast_, nullptr},
          {"slowma", &slow_, nullptr},
          {"macdma", &signal_, nullptr},
          {"price", &price_, nullptr}};
}

bool Macd::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const Macd*>(&other);
  return o && fast_ == o->fast_ && slow_ == o->slow_ && signal_ == o->signal_ && price_ == o->price_;
}

void Macd::Calculate(const ChartRecord& record) {
  const int32_t n = BeginCalculation(record, signal_, fast_ >= 1 && slow_ >= 1 && signal_ >= 1);
  if (!n) return;
  double* macd = Array(0);
  double* signal = Array(1);
  const double kf = 2.0 / (fast_ + 1);
  const double ks = 2.0 / (slow_ + 1);
  const double kf1 = 1 - kf;
  const double ks1 = 1 - ks;
  const int32_t sp = signal_;
  const double dsp = sp;
  const double perTerm = 1 / dsp;  // a multiplication in the loop, not a division
  const int64_t firstSignal64 = int64_t(slow_) + sp;
  const int32_t firstSignal = int32_t(std::min<int64_t>(n, firstSignal64));
  // The signal's oldest term is sp positions back: the ring keeps that many MACD values and more.
  size_t ringSize = 16;
  while (ringSize <= size_t(sp)) ringSize *= 2;
  if (recent_.size() < ringSize) recent_.assign(ringSize, 0.0);
  double* ring = recent_.data();
  const int32_t mask = int32_t(ringSize - 1);
  WithPriceTerm(record, price_, [&](auto term, auto src) {
    const core::Bar* b = src.Ahead();
    // Each average is taken two bars at a time, E(i) = x(i)·k + x(i−1)·k·(1 − k) + E(i−2)·(1 − k)²:
    // even and odd bars form two chains, so a bar does not wait on the multiplication and the
    // addition of the one before (the terms differ from the one-step form in the last bits only).
    const double kf2 = kf * kf1;
    const double ks2 = ks * ks1;
    const double kf11 = kf1 * kf1;
    const double ks11 = ks1 * ks1;
    double x = term(0);
    double ef = x;  // at the last bar
    double es = x;
    double efOlder = ef;  // at the one before
    double esOlder = es;
    ring[0] = macd[0] = ef - es;
    if (n > 1) {
      const double x1 = term(1);
      efOlder = ef;
      esOlder = es;
      ef = x1 * kf + ef * kf1;
      es = x1 * ks + es * ks1;
      x = x1;
      ring[1 & mask] = ef - es;
    }
    auto next = [&](int32_t i) __attribute__((always_inline)) {
      const double p = term(i);
      const double f = (p * kf + x * kf2) + efOlder * kf11;
      const double s = (p * ks + x * ks2) + esOlder * ks11;
      x = p;
      efOlder = ef;
      esOlder = es;
      ef = f;
      es = s;
      return ring[i & mask] = f - s;
    };
    if (n > 1) macd[1] = ring[1 & mask];
    StreamPositions<1>(
        {macd}, 2, firstSignal, b, [&](int32_t i, double* v) __attribute__((always_inline)) { v[0] = next(i); });
    if (firstSignal >= n) return;
    auto recent = [ ring, mask ](int32_t i) __attribute__((always_inline)) { return ring[i & mask]; };
    avg::SlidingSum<decltype(recent)> sum(recent, sp);
    macd[firstSignal] = next(firstSignal);
    signal[firstSignal] = sum.Start(firstSignal) / dsp;
    StreamPositions<2>(
        {macd, signal}, firstSignal + 1, n, b, [&](int32_t i, double* v) __attribute__((always_inline)) {
          v[0] = next(i);
          v[1] = sum.Next(i, v[0]) * perTerm;
        });
  });
  ZeroRange(macd, 0, std::min(n, slow_ - 1));
  ZeroRange(signal, 0, firstSignal);
}

void Macd::ComputeRange(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  if (n < fast_ || n < slow_ || n < signal_) {
    bottom_ = -1.0;
    top_ = 1.0;
    return;
  }
  SpreadRange(record, 0, -1.0, 1.0);
}

std::string Macd::Title() const { return Printf("MACD(%d,%d,%d)", fast_, slow_, signal_); }

void Macd::CursorRows(int32_t b, std::vector<CursorRow>& rows) const {
  rows.push_back(Row(" V: ", "%.6lf ", 0, b));
  rows.push_back(Row(" S: ", "%.6lf ", 1, b));
}

void Macd::DrawLevels(PaneDrawer& d, const PaneScale& scale) { LevelLine(d, scale, scale.Y(0)); }

void Macd::DrawSeries(PaneDrawer& d, const PaneScale& scale) {
  Histogram(d, scale, Values(0), Colour(), Colour());
  d.UsePen(PenStyle::Dashed, d.LineWidth(), kSignalColour);
  SeriesLine(d, scale, Values(1), ValidCount(), 0, rect_.right, NonZero, Never);
}

void Macd::AxisLabels(const PaneScale& scale, std::vector<AxisLabel>& labels) const { ZeroAxis(scale, labels); }

}  // namespace fw::inds
