// The one random walk of bars that tests and benchmarks draw from. A fixed linear congruential
// generator (x * 1664525 + 1013904223, its top 24 bits as a fraction of 1) gives four draws per
// bar, always in this order: the close's move, the high's wick, the low's wick, the volume. The
// golden images (tests/ui/golden) and the indicator reference tables depend on its exact sequence
// for each shape they use: a change here is a change of every one of them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Bar.h"

namespace fw::test {

struct WalkShape {
  uint32_t seed = 12345;
  double start = 1.2;           // the first open
  int32_t firstTime = 1000000;  // the first bar's time, then one bar every `seconds`
  int32_t seconds = 60;
  // The close moves by (draw - centre) x move from the open: a centre below 0.5 drifts upwards.
  double move = 0.004;
  double centre = 0.5;
  double wick = 0.0015;   // at most this far above the higher and below the lower of open and close
  double volumeBase = 0;  // volume = base + draw x span, truncated
  double volumeSpan = 100;
  // Prices rounded to four decimals (so that equal highs and lows occur); otherwise as computed.
  bool round4 = true;
  // Moves as factors: close = open x exp(drift + move term), wicks as fractions of the price.
  bool geometric = false;
  double drift = 0;
};

inline std::vector<core::Bar> RandomWalk(int n, const WalkShape& shape = {}) {
  std::vector<core::Bar> bars;
  bars.reserve(size_t(std::max(n, 0)));
  uint32_t s = shape.seed;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return double(s >> 8) / double(1u << 24);  // [0, 1)
  };
  auto price4 = [&shape](double v) { return shape.round4 ? std::round(v * 10000) / 10000 : v; };
  double price = shape.start;
  for (int i = 0; i < n; ++i) {
    core::Bar b;
    b.time = shape.firstTime + i * shape.seconds;
    b.open = price4(price);
    if (shape.geometric) {
      b.close = price4(price * std::exp(shape.drift + (next() - shape.centre) * shape.move));
      b.high = price4(std::max(b.open, b.close) * (1 + next() * shape.wick));
      b.low = price4(std::min(b.open, b.close) * (1 - next() * shape.wick));
    } else {
      b.close = price4(price + (next() - shape.centre) * shape.move);
      b.high = price4(std::max(b.open, b.close) + next() * shape.wick);
      b.low = price4(std::min(b.open, b.close) - next() * shape.wick);
    }
    b.volume = int32_t(shape.volumeBase + next() * shape.volumeSpan);
    price = b.close;
    bars.push_back(b);
  }
  return bars;
}

}  // namespace fw::test
