// Parabolic SAR calculation: a direction search, then one pass with the trend state.
#include "inds/ParabolicSar.h"

#include <algorithm>

#include "inds/IndicatorUtil.h"
#include "inds/PaneDraw.h"
#include "inds/kernels/StreamOut.h"

namespace fw::inds {

ParabolicSar::ParabolicSar() {
  UseArrays(1);
  color_ = 0x00FF00;
}

ProfileKeys ParabolicSar::Keys() {
  return {{"color", &color_, nullptr}, {"step", nullptr, &step_}, {"end", nullptr, &maximum_}};
}

bool ParabolicSar::SameAs(const Indicator& other) const {
  auto* o = dynamic_cast<const ParabolicSar*>(&other);
  return o && step_ == o->step_ && maximum_ == o->maximum_;
}

namespace {
// AF + step when the bar makes a new extreme (a > b) and the sum stays within the maximum, else
// AF: both conditions in one mask, so that AF waits on one addition and compare per bar.
inline double Accelerate(double af, double step, double maximum, double a, double b) {
  const double grown = af + step;
  return IfGreaterAndAtMost(a, b, grown, maximum, grown, af);
}
}  // namespace

void ParabolicSar::Calculate(const ChartRecord& record) {
  const int32_t n = BeginCalculation(record);
  if (!n) return;
  double* sar = Array(0);

  WithPrices(record, [&](auto src) {
    double ll = 10000000.0;
    double hh = -10000000.0;
    bool isLong = false;
    int32_t i = 1;
    for (; i < n; ++i) {
      ll = std::min(ll, src.Low(i));
      hh = std::max(hh, src.High(i));
      if (src.High(i) > src.High(i - 1) && src.Low(i) > src.Low(i - 1)) {
        isLong = true;
        break;
      }
      if (src.High(i) < src.High(i - 1) && src.Low(i) < src.Low(i - 1)) {
        isLong = false;
        break;
      }
    }
    if (i >= n) {
      ZeroRange(sar, 0, n);
      return;
    }
    ZeroRange(sar, 0, i);
    double ep;
    double s0;  // SAR of the previous bar
    if (isLong) {
      s0 = sar[i] = src.Low(i - 1);
      ep = src.High(i);
    } else {
      s0 = sar[i] = src.High(i - 1);
      ep = src.Low(i);
    }
    const double step = step_;
    const double maximum = maximum_;
    double af = step;
    // Turns happen seldom and are branches; a new extreme can come on any bar, so it is taken
    // without one (MinOf, MaxOf, IfGreater, Accelerate).
    StreamPositions<1>(
        {sar}, i + 1, n, src.Ahead(), [&](int32_t j, double* v) __attribute__((always_inline)) {
          const double h = src.High(j);
          const double l = src.Low(j);
          double s = s0;
          bool turn;
          if (isLong) {
            turn = l < s0;
            if (!turn) {
              s = s0 + af * (ep - s0);
              af = Accelerate(af, step, maximum, h, ep);
              if (j == 2 && h < src.High(j - 1)) s = s0;
              s = MinOf(s, MinOf(src.Low(j - 1), src.Low(j - 2)));  // the older two first: off the chain
              turn = s > l;
              if (!turn) {
                hh = IfGreater(h, ep, h, hh);
                ep = MaxOf(ep, h);
              }
            }
          } else {
            turn = h > s0;
            if (!turn) {
              s = s0 + af * (ep - s0);
              af = Accelerate(af, step, maximum, ep, l);
              if (j == 2 && l < src.Low(j - 1)) s = s0;
              s = MaxOf(s, MaxOf(src.High(j - 1), src.High(j - 2)));
              turn = s < h;
              if (!turn) {
                ll = IfGreater(ep, l, l, ll);
                ep = MinOf(ep, l);
              }
            }
          }
          if (turn) {
            // The trend flips: the stop jumps to the far extreme, the new trend starts afresh.
            isLong = !isLong;
            af = step;
            if (isLong) {
              s = ll;
              ep = h;
              hh = h;
            } else {
              s = hh;
              ep = l;
              ll = l;
            }
          }
          v[0] = s0 = s;
        });
  });
}

void ParabolicSar::DrawPane(Canvas& c, const ChartColors& colours, ChartRecord& record) {
  const PaneScale scale = OverlayScale(record);
  if (!record.pricePane.HasArea() || !scale.Valid() || record.priceTop <= 0 || !Values(0)) return;
  PaneDrawer d(c, colours, record);
  c.SetClip(OverlayClip(record.pricePane));
  d.UsePen(PenStyle::Solid, d.LineWidth(), Colour());
  c.SelectBrush(Colour());
  const int32_t h = d.OnScreen() ? 1 : std::max(record.scaleUnit / 75, 1);
  const double* sar = Values(0);
  int32_t x = d.FirstX(record.pricePane);
  for (int32_t s = std::max(record.firstVisible, 0); s < ValidCount() && x < record.pricePane.right;
       ++s, x += d.Zoom()) {
    if (!(sar[s] > 0)) continue;
    const int32_t y = scale.Y(sar[s]) + 1;
    c.Ellipse({x - h, y - h - 1, x + h + 1, y + h});
  }
  c.ClearClip();
  DrawOverlayTitle(d, labelRow_, Label());
}

std::string ParabolicSar::Label() const { return Printf("SAR(%.2lf,%.2lf)", step_, maximum_); }

void ParabolicSar::DrawCursorValues(Canvas& c, const ChartColors& colours, ChartRecord& record, int32_t x, int32_t) {
  PaneDrawer d(c, colours, record);
  DrawOverlayValue(d, *this, labelRow_, Label(), x);
}

}  // namespace fw::inds
