// Parabolic SAR calculation: a direction search, then one pass with the trend state.
#include "inds/ParabolicSar.h"

#include <algorithm>

#include "inds/IndicatorUtil.h"
#include "inds/StreamOut.h"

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
#if defined(__SSE2__)
  const __m128d f = _mm_set_sd(af);
  const __m128d grown = _mm_add_sd(f, _mm_set_sd(step));
  const __m128d m = _mm_and_pd(_mm_cmpgt_sd(_mm_set_sd(a), _mm_set_sd(b)), _mm_cmple_sd(grown, _mm_set_sd(maximum)));
  return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(m, grown), _mm_andnot_pd(m, f)));
#else
  return a > b && af + step <= maximum ? af + step : af;
#endif
}
}  // namespace

void ParabolicSar::Calculate(const ChartRecord& record) {
  const int32_t n = BarsOf(record);
  if (n <= 0 || !Grow(n)) {
    SetValidCount(0);
    return;
  }
  SetValidCount(n);
  const core::Bar* b = record.bars;
  double* sar = Array(0);

  double ll = 10000000.0;
  double hh = -10000000.0;
  bool isLong = false;
  int32_t i = 1;
  for (; i < n; ++i) {
    ll = std::min(ll, b[i].low);
    hh = std::max(hh, b[i].high);
    if (b[i].high > b[i - 1].high && b[i].low > b[i - 1].low) {
      isLong = true;
      break;
    }
    if (b[i].high < b[i - 1].high && b[i].low < b[i - 1].low) {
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
    s0 = sar[i] = b[i - 1].low;
    ep = b[i].high;
  } else {
    s0 = sar[i] = b[i - 1].high;
    ep = b[i].low;
  }
  const double step = step_;
  const double maximum = maximum_;
  double af = step;
  // Turns happen seldom and are branches; a new extreme can come on any bar, so it is taken
  // without one (MinOf, MaxOf, IfGreater, Accelerate).
  StreamPositions<1>({sar}, i + 1, n, b, [&](int32_t j, double* v) __attribute__((always_inline)) {
    const double h = b[j].high;
    const double l = b[j].low;
    double s = s0;
    bool turn;
    if (isLong) {
      turn = l < s0;
      if (!turn) {
        s = s0 + af * (ep - s0);
        af = Accelerate(af, step, maximum, h, ep);
        if (j == 2 && h < b[j - 1].high) s = s0;
        s = MinOf(s, MinOf(b[j - 1].low, b[j - 2].low));  // the older two first: off the chain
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
        if (j == 2 && l < b[j - 1].low) s = s0;
        s = MaxOf(s, MaxOf(b[j - 1].high, b[j - 2].high));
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
}

}  // namespace fw::inds
