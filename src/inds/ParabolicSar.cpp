// Parabolic SAR calculation: a direction search, then one pass with the trend state.
#include "inds/ParabolicSar.h"

#include <algorithm>

#include "inds/IndicatorUtil.h"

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
  if (isLong) {
    sar[i] = b[i - 1].low;
    ep = b[i].high;
  } else {
    sar[i] = b[i - 1].high;
    ep = b[i].low;
  }
  const double step = step_;
  const double maximum = maximum_;
  double af = step;
  for (int32_t j = i + 1; j < n; ++j) {
    const double s0 = sar[j - 1];
    const double h = b[j].high;
    const double l = b[j].low;
    auto turnShort = [&] {
      isLong = false;
      ep = l;
      ll = ep;
      af = step;
      sar[j] = hh;
    };
    auto turnLong = [&] {
      isLong = true;
      ep = h;
      af = step;
      sar[j] = ll;
      hh = h;
    };
    if (isLong && l < s0) {
      turnShort();
    } else if (!isLong && h > s0) {
      turnLong();
    } else if (isLong) {
      double s = s0 + af * (ep - s0);
      if (ep < h && af + step <= maximum) af += step;
      if (j == 2 && h < b[j - 1].high) s = s0;
      s = std::min({s, b[j - 1].low, b[j - 2].low});
      if (s > l) {
        turnShort();
      } else {
        sar[j] = s;
        if (ep < h) {
          ep = h;
          hh = h;
        }
      }
    } else {
      double s = s0 + af * (ep - s0);
      if (ep > l && af + step <= maximum) af += step;
      if (j == 2 && l < b[j - 1].low) s = s0;
      s = std::max({s, b[j - 1].high, b[j - 2].high});
      if (s < h) {
        turnLong();
      } else {
        sar[j] = s;
        if (ep > l) {
          ep = l;
          ll = l;
        }
      }
    }
  }
}

}  // namespace fw::inds
