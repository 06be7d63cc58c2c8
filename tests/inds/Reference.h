// Textbook calculations written straight from the indicator formulas, one position at a time
// with plain oldest-first sums, so the tests can check the fast code against them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Bar.h"

namespace fw::inds::ref {

using Bars = std::vector<core::Bar>;
using Series = std::vector<double>;

// Computes indicator values as plain series with one entry per bar, oldest first, where 0 stands
// for a position without a value. Most functions first turn bars into one price per bar, then
// evaluate each window afresh with Sum; exponential, smoothed and SAR values instead carry state
// from bar to bar, so their loops must run in order. Where early positions are cleared, that
// happens after the recursion has used them. No state is shared between calls, and functions that
// read the first element directly need at least one bar.
inline double Price(const core::Bar& b, int applied) {
  switch (applied) {
    case 0: return b.close;
    case 1: return b.open;
    case 2: return b.high;
    case 3: return b.low;
    case 4: return (b.high + b.low) / 2;
    case 5: return (b.high + b.low + b.close) / 3;
    case 6: return (b.high + b.low + b.close + b.close) / 4;
    default: return 0;
  }
}

inline Series Prices(const Bars& bars, int applied) {
  Series x;
  for (const auto& b : bars) x.push_back(Price(b, applied));
  return x;
}

// Both ends are included, and an empty range (from above to) gives 0. The caller must keep from at
// 0 or higher, since the index is not checked.
inline double Sum(const Series& x, int from, int to) {  // x(from) + ... + x(to)
  double s = 0;
  for (int j = from; j <= to; ++j) s += x[size_t(j)];
  return s;
}

// The four averages; positions without a value are 0.
inline Series Ma(const Series& x, int p, int method) {
  const int n = int(x.size());
  Series m(size_t(n), 0.0);
  if (method == 0) {
    // The first full window ends at p - 1; with p = 3 that is position 2, covering 0 to 2. When p
    // exceeds n the loop does not run and the result stays all 0.
    for (int i = p - 1; i < n; ++i) m[size_t(i)] = Sum(x, i - p + 1, i) / p;
  } else if (method == 1) {
    double k = 2.0 / (p + 1);
    // The recursion is seeded with the first value, so this method has values from position 0 on.
    // With p = 3, k is 0.5, and inputs 10, 12 give 10, 11.
    if (n > 0) m[0] = x[0];
    for (int i = 1; i < n; ++i) m[size_t(i)] = x[size_t(i)] * k + m[size_t(i - 1)] * (1 - k);
  } else if (method == 2) {
    if (n >= p) {
      double s = Sum(x, 0, p - 1);
      m[size_t(p - 1)] = s / p;
      for (int i = p; i < n; ++i) {
        // Takes out the previous average rather than the oldest value. With p = 3 and a first sum
        // of 30 the average is 10; a next value of 13 makes the sum 33 and the average 11.
        s = s - m[size_t(i - 1)] + x[size_t(i)];
        m[size_t(i)] = s / p;
      }
    }
  } else if (method == 3) {
    double weights = 0;
    for (int w = 1; w <= p; ++w) weights += w;
    for (int i = p - 1; i < n; ++i) {
      double s = 0;
      // The newest value gets weight p and the oldest weight 1; for p = 3 the divisor is 6. The
      // signed index keeps i - p + w from wrapping while it is below zero before w is added.
      for (int w = 1; w <= p; ++w) s += w * x[size_t(std::ptrdiff_t(i) - p + w)];
      m[size_t(i)] = s / weights;
    }
  }
  return m;
}

inline Series MovingAverage(const Bars& bars, int p, int method, int shift, int applied) {
  const int n = int(bars.size());
  Series v = Ma(Prices(bars, applied), p, method);
  // Matters for the exponential method, which already has values here; the other methods hold 0 in
  // these positions anyway.
  for (int i = 0; i <= p - 2 && i < n; ++i) v[size_t(i)] = 0;
  if (shift > 0) {
    // Shifts in place, so it walks from the end to read each source before it is overwritten. With
    // shift 2, position 5 takes position 3, and positions 0 and 1 become 0.
    for (int j = n - 1; j >= 0; --j) v[size_t(j)] = j - shift < 0 ? 0 : v[size_t(j - shift)];
  } else if (shift < 0) {
    // A negative shift reads ahead, so the walk goes forward for the same reason. With shift -3,
    // position 0 takes position 3 and the last three become 0; a shift past the length clears
    // everything.
    for (int j = 0; j < n; ++j) v[size_t(j)] = j - shift < n ? v[size_t(j - shift)] : 0;
  }
  return v;
}

// One Alligator line: the average over its period with no warm-up clearing of its own (the
// exponential line has values from the first bar on).
inline Series AlligatorLine(const Bars& bars, int p, int method, int applied) {
  return Ma(Prices(bars, applied), p, method);
}

inline Series Sar(const Bars& b, double step, double maximum) {
  const int n = int(b.size());
  Series sar(size_t(n), 0.0);
  // Running extremes that become the stop value at a reversal. The seeds lie outside the expected
  // price range, so the first bar scanned replaces them.
  double LL = 10000000.0, HH = -10000000.0;
  int i = 1;
  int dir = 0;
  for (; i < n; ++i) {
    LL = std::min(LL, b[size_t(i)].low);
    HH = std::max(HH, b[size_t(i)].high);
    // A trend starts at the first bar whose high and low both move the same way. Inside and
    // outside bars only widen LL and HH and the scan goes on; if no such bar turns up, the series
    // stays all 0.
    if (b[size_t(i)].high > b[size_t(i - 1)].high && b[size_t(i)].low > b[size_t(i - 1)].low) {
      dir = 1;
      break;
    }
    if (b[size_t(i)].high < b[size_t(i - 1)].high && b[size_t(i)].low < b[size_t(i - 1)].low) {
      dir = -1;
      break;
    }
  }
  if (dir == 0) return sar;
  double EP, AF = step;
  if (dir == 1) {
    sar[size_t(i)] = b[size_t(i - 1)].low;
    EP = b[size_t(i)].high;
  } else {
    sar[size_t(i)] = b[size_t(i - 1)].high;
    EP = b[size_t(i)].low;
  }
  auto H = [&](int k) { return b[size_t(k)].high; };
  auto L = [&](int k) { return b[size_t(k)].low; };
  for (int j = i + 1; j < n; ++j) {
    double S0 = sar[size_t(j - 1)];
    // A reversal places the stop at the highest high kept for the ended long trend, then restarts
    // the extreme point and the acceleration from this bar.
    auto goShort = [&] {
      dir = -1;
      EP = L(j);
      LL = EP;
      AF = step;
      sar[size_t(j)] = HH;
    };
    auto goLong = [&] {
      dir = 1;
      EP = H(j);
      AF = step;
      // LL must be read before anything resets it, as it is the lowest low of the ended short
      // trend. HH then starts afresh for the new long one.
      sar[size_t(j)] = LL;
      HH = H(j);
    };
    if (dir == 1 && L(j) < S0) goShort();
    else if (dir == -1 && H(j) > S0) goLong();
    else if (dir == 1) {
      // Uses the acceleration from before this bar: with S0 = 100, EP = 110 and AF = 0.02 the stop
      // moves to 100.2. The next line may raise AF, but that counts only from the following bar.
      double S = S0 + AF * (EP - S0);
      if (EP < H(j) && AF + step <= maximum) AF = AF + step;
      if (j == 2 && H(j) < H(j - 1)) S = S0;
      // The stop may not rise above the lows of the two previous bars. j is at least 2 here, so j
      // - 2 is a valid index.
      S = std::min(S, std::min(L(j - 1), L(j - 2)));
      // A second reversal check, now against the moved stop. The first check compared the low only
      // with the previous stop.
      if (S > L(j)) goShort();
      else {
        sar[size_t(j)] = S;
        if (EP < H(j)) {
          EP = H(j);
          HH = H(j);
        }
      }
    } else {
      // Mirror of the long branch: the stop falls towards the lowest low, is held at or above the
      // two previous highs, and turns long once the bar's high exceeds it.
      double S = S0 + AF * (EP - S0);
      if (EP > L(j) && AF + step <= maximum) AF = AF + step;
      if (j == 2 && L(j) < L(j - 1)) S = S0;
      S = std::max(S, std::max(H(j - 1), H(j - 2)));
      if (S < H(j)) goLong();
      else {
        sar[size_t(j)] = S;
        if (EP > L(j)) {
          EP = L(j);
          LL = L(j);
        }
      }
    }
  }
  return sar;
}

// Fractals on values v: sign +1 for highs, −1 for lows (the comparisons reversed).
inline Series Fractals(const Series& v, int sign) {
  const int n = int(v.size());
  Series out(size_t(n), 0.0);
  auto V = [&](int k) { return sign * v[size_t(k)]; };  // reversing = comparing the negated values
  // Two bars are needed on each side, so fewer than 5 values give no fractal.
  for (int i = 2; i <= n - 3; ++i) {
    double c = V(i);
    bool a = c > V(i - 2) && c > V(i - 1) && c > V(i + 1) && c > V(i + 2);
    // The other patterns accept a plateau to the left, while the right side must always be
    // strictly lower, so a plateau is marked at its last bar. For 1, 2, 5, 5, 3, 2 position 3 is
    // marked and position 2 is not.
    bool bb = i >= 3 && c > V(i - 3) && c > V(i - 2) && c == V(i - 1) && c > V(i + 1) && c > V(i + 2);
    bool cc = i >= 4 && c > V(i - 4) && c > V(i - 3) && c == V(i - 2) && c >= V(i - 1) && c > V(i + 1) && c > V(i + 2);
    bool d = i >= 5 && c > V(i - 5) && c > V(i - 4) && c == V(i - 3) && c >= V(i - 2) && c >= V(i - 1) &&
             c > V(i + 1) && c > V(i + 2);
    bool e = i >= 6 && c > V(i - 6) && c > V(i - 5) && c == V(i - 4) && c >= V(i - 3) && c == V(i - 2) &&
             c >= V(i - 1) && c > V(i + 1) && c > V(i + 2);
    // Stores the original value, not the negated one used for comparing lows.
    if (a || bb || cc || d || e) out[size_t(i)] = v[size_t(i)];
  }
  return out;
}

inline Series Ao(const Bars& b) {
  const int n = int(b.size());
  Series m = Prices(b, 4), ao(size_t(n), 0.0);
  // Position 33 is the first with 34 median prices behind it, which the longer average needs.
  for (int i = 33; i < n; ++i) ao[size_t(i)] = Sum(m, i - 4, i) / 5 - Sum(m, i - 33, i) / 34;
  return ao;
}

inline Series Ac(const Bars& b) {
  const int n = int(b.size());
  Series ao = Ao(b), ac(size_t(n), 0.0);
  // Averages five AO values, the first of which exists at 33, so the first result is at 37.
  for (int k = 37; k < n; ++k) ac[size_t(k)] = ao[size_t(k)] - Sum(ao, k - 4, k) / 5;
  return ac;
}

inline void Macd(const Bars& b, int fast, int slow, int signal, int applied, Series& macd, Series& sig) {
  const int n = int(b.size());
  Series p = Prices(b, applied);
  macd.assign(size_t(n), 0.0);
  sig.assign(size_t(n), 0.0);
  double kf = 2.0 / (fast + 1), ks = 2.0 / (slow + 1);
  // Both averages start from the first price, so the bars must not be empty.
  double ef = p[0], es = p[0];
  macd[0] = 0;
  for (int i = 1; i < n; ++i) {
    ef = p[size_t(i)] * kf + ef * (1 - kf);
    es = p[size_t(i)] * ks + es * (1 - ks);
    macd[size_t(i)] = ef - es;
  }
  for (int i = 0; i < std::min(n, slow - 1); ++i) macd[size_t(i)] = 0;
  // The first signal window begins at slow + 1, beyond the cleared positions. For 12, 26, 9 the
  // first signal is at 35 and averages 27 to 35.
  for (int k = slow + signal; k < n; ++k) sig[size_t(k)] = Sum(macd, k - signal + 1, k) / signal;
}

inline Series Momentum(const Bars& b, int p, int applied) {
  const int n = int(b.size());
  Series x = Prices(b, applied), out(size_t(n), 0.0);
  for (int i = p; i < n; ++i) {
    double v = x[size_t(i)] * 100 / x[size_t(i - p)];
    // A zero price p bars back makes the quotient infinite or NaN, which is stored as 0.
    out[size_t(i)] = std::isfinite(v) ? v : 0;
  }
  return out;
}

inline Series Cci(const Bars& b, int p, int applied, double* bottom = nullptr, double* top = nullptr) {
  const int n = int(b.size());
  Series price = Prices(b, applied), cci(size_t(n), 0.0);
  double lo = 1000.0, hi = -1000.0;
  for (int k = p - 1; k < n; ++k) {
    double sma = Sum(price, k - p + 1, k) / p;
    double dev = 0;
    for (int j = k - p + 1; j <= k; ++j) dev += std::fabs(price[size_t(j)] - sma);
    double md = 0.015 * dev / p;
    // Prices 1, 2, 3 with p = 3 give a mean of 2, md = 0.015 * 2 / 3 = 0.01 and a result of 100. A
    // flat window, or p = 1, has no deviation and gives 0.
    cci[size_t(k)] = md == 0 ? 0 : (price[size_t(k)] - sma) / md;
    lo = std::min(lo, cci[size_t(k)]);
    hi = std::max(hi, cci[size_t(k)]);
  }
  if (bottom) *bottom = lo;
  if (top) *top = hi;
  return cci;
}

inline Series RsiLine(const Bars& b, int p, int applied) {
  const int n = int(b.size());
  Series x = Prices(b, applied), out(size_t(n), 0.0);
  double G = 0, Lo = 0;
  for (int i = 1; i < n; ++i) {
    // The divisor grows with the bars until it reaches p, so the averages are plain means at first
    // and smoothed ones afterwards.
    int m = std::min(i, p);
    double d = x[size_t(i)] - x[size_t(i - 1)];
    double gain = d > 0 ? d : 0, loss = d <= 0 ? -d : 0;
    G = (G * (m - 1) + gain) / m;
    Lo = (Lo * (m - 1) + loss) / m;
    // Without losses the ratio is fixed at 100, which gives 100 * 100 / 101, about 99.01, even
    // when there were no gains either.
    double rs = Lo != 0 ? G / Lo : 100.0;
    out[size_t(i)] = 100 * rs / (1 + rs);
  }
  for (int i = 0; i < p && i < n; ++i) out[size_t(i)] = 0;
  return out;
}

inline void Stochastic(const Bars& b, int K, int D, int S, int field, int method, Series& k, Series& d) {
  const int n = int(b.size());
  Series LL(size_t(n), 0.0), HH(size_t(n), 0.0);
  // Starts at K although a full window already ends at K - 1; position K - 1 stays 0 and is not
  // used below.
  for (int e = K; e < n; ++e) {
    double lo = 1e300, hi = -1e300;
    for (int i = e - K + 1; i <= e; ++i) {
      lo = std::min(lo, field == 0 ? b[size_t(i)].low : b[size_t(i)].close);
      hi = std::max(hi, field == 0 ? b[size_t(i)].high : b[size_t(i)].close);
    }
    LL[size_t(e)] = lo;
    HH[size_t(e)] = hi;
  }
  k.assign(size_t(n), 0.0);
  // The earliest slowing window begins at K + 1, so it reads only filled lows and highs. The
  // result is a ratio of two sums, not a mean of ratios.
  for (int e = K + S; e < n; ++e) {
    double num = 0, den = 0;
    for (int i = e - S + 1; i <= e; ++i) {
      num += b[size_t(i)].close - LL[size_t(i)];
      den += HH[size_t(i)] - LL[size_t(i)];
    }
    k[size_t(e)] = den == 0 ? 0 : num / den * 100;
  }
  // The first position whose D values of k are all computed. For K = 5, D = 3, S = 3, k starts at
  // 8 and d at 10.
  int s0 = K + S + D - 1;
  d.assign(size_t(n), 0.0);
  if (method == 0) {
    for (int i = s0; i < n; ++i) d[size_t(i)] = Sum(k, i - D + 1, i) / D;
  } else if (method == 1) {
    double kk = 2.0 / (D + 1);
    // Runs from position 0 over the leading zeros of k, so unlike the other methods it starts from
    // 0 and has values as soon as k has.
    d[0] = k[0];
    for (int j = 1; j < n; ++j) d[size_t(j)] = k[size_t(j)] * kk + d[size_t(j - 1)] * (1 - kk);
  } else if (method == 2) {
    if (s0 < n) {
      double Z = Sum(k, s0 - D + 1, s0);
      d[size_t(s0)] = Z / D;
      for (int i = s0 + 1; i < n; ++i) {
        Z = Z - d[size_t(i - 1)] + k[size_t(i)];
        d[size_t(i)] = Z / D;
      }
    }
  } else if (method == 3) {
    double weights = 0;
    for (int w = 1; w <= D; ++w) weights += w;
    for (int i = s0; i < n; ++i) {
      double s = 0;
      for (int w = 1; w <= D; ++w) s += w * k[size_t(std::ptrdiff_t(i) - D + w)];
      d[size_t(i)] = s / weights;
    }
  }
}

inline Series Williams(const Bars& b, int p) {
  const int n = int(b.size());
  Series out(size_t(n), 0.0);
  // Begins at p, one later than the first full window. With a high of 110, a low of 100 and a
  // close of 108 the result is -20; a window without range gives 0.
  for (int i = p; i < n; ++i) {
    double HH = -1.0, LL = 500000.0;
    for (int j = i - p + 1; j <= i; ++j) {
      HH = std::max(HH, b[size_t(j)].high);
      LL = std::min(LL, b[size_t(j)].low);
    }
    out[size_t(i)] = HH == LL ? 0 : -(HH - b[size_t(i)].close) * 100 / (HH - LL);
  }
  return out;
}

inline void Adx(const Bars& b, int p, int applied, Series& adx, Series& plus, Series& minus) {
  const int n = int(b.size());
  Series pdi(size_t(n), 0.0), mdi(size_t(n), 0.0);
  for (int i = 1; i < n; ++i) {
    double up = b[size_t(i)].high - b[size_t(i - 1)].high;
    if (up < 0) up = 0;
    double down = b[size_t(i - 1)].low - b[size_t(i)].low;
    if (down < 0) down = 0;
    // Only the larger move counts, and a tie counts for neither side: up 3 and down 1 become 3 and
    // 0.
    if (up == down) {
      up = 0;
      down = 0;
    } else if (up < down) up = 0;
    else down = 0;
    // The true range here uses the applied price of the previous bar, which is its close only when
    // applied is 0.
    double prev = Price(b[size_t(i - 1)], applied);
    double TR = std::max(std::fabs(b[size_t(i)].high - b[size_t(i)].low),
                         std::max(std::fabs(b[size_t(i)].high - prev), std::fabs(b[size_t(i)].low - prev)));
    pdi[size_t(i)] = TR == 0 ? 0 : 100 * up / TR;
    mdi[size_t(i)] = TR == 0 ? 0 : 100 * down / TR;
  }
  double k = 2.0 / (p + 1);
  plus.assign(size_t(n), 0.0);
  minus.assign(size_t(n), 0.0);
  for (int j = 1; j < n; ++j) {
    plus[size_t(j)] = pdi[size_t(j)] * k + plus[size_t(j - 1)] * (1 - k);
    minus[size_t(j)] = mdi[size_t(j)] * k + minus[size_t(j - 1)] * (1 - k);
  }
  // Cleared after smoothing, since later values build on these. It also makes dx 0 for the first p
  // positions.
  for (int j = 0; j < p && j < n; ++j) plus[size_t(j)] = minus[size_t(j)] = 0;
  Series dx(size_t(n), 0.0);
  for (int t = 1; t < n; ++t) {
    double s = std::fabs(plus[size_t(t)] + minus[size_t(t)]);
    dx[size_t(t)] = s == 0 ? 0 : 100 * std::fabs(plus[size_t(t)] - minus[size_t(t)]) / s;
  }
  adx.assign(size_t(n), 0.0);
  double A = 0;
  for (int v = p; v < n; ++v) {
    A = dx[size_t(v)] * k + A * (1 - k);
    adx[size_t(v)] = A;
  }
  // Clears the warm-up only when there are at least 2 * p bars; shorter series keep their early
  // values from p on. With 60 bars, p = 30 clears all of adx, while p = 31 keeps 31 to 59.
  if (n >= 2 * p)
    for (int v = 0; v < 2 * p; ++v) adx[size_t(v)] = 0;
}

inline void Atr(const Bars& b, int p, Series& atr, Series& tr) {
  const int n = int(b.size());
  tr.assign(size_t(n), 0.0);
  atr.assign(size_t(n), 0.0);
  tr[0] = b[0].high - b[0].low;
  for (int i = 1; i < n; ++i)
    tr[size_t(i)] =
        std::max(b[size_t(i)].high, b[size_t(i - 1)].close) - std::min(b[size_t(i)].low, b[size_t(i - 1)].close);
  for (int k = p - 1; k < n; ++k) atr[size_t(k)] = Sum(tr, k - p + 1, k) / p;
}

}  // namespace fw::inds::ref
