// One price bar: 40 bytes in .hst files and in downloaded history (read and written field by
// field), and 40 in memory too: the prices come first so that no padding is needed, which keeps
// the indicator passes over long series a sixth lighter.
#pragma once

#include <cstdint>

#include "core/Le.h"

namespace fw::core {

struct Bar {
  double open = 0;
  double low = 0;
  double high = 0;
  double close = 0;
  int32_t time = 0;  // server time, seconds since 1970-01-01, start of the bar
  int32_t volume = 0;

  bool operator==(const Bar&) const = default;
};

static_assert(sizeof(Bar) == 40);

// A bar from its fields in file order.
inline Bar MakeBar(int32_t time, double open, double low, double high, double close, int32_t volume) {
  Bar b;
  b.time = time;
  b.open = open;
  b.low = low;
  b.high = high;
  b.close = close;
  b.volume = volume;
  return b;
}

namespace bar_layout {
inline constexpr size_t kTime = 0;
inline constexpr size_t kOpen = 4;
inline constexpr size_t kLow = 12;
inline constexpr size_t kHigh = 20;
inline constexpr size_t kClose = 28;
inline constexpr size_t kVolume = 36;
inline constexpr size_t kSize = 40;
}  // namespace bar_layout

inline Bar ReadBar(const uint8_t* p) {
  using namespace bar_layout;
  Bar b;
  b.time = GetI32(p + kTime);
  b.open = GetF64(p + kOpen);
  b.low = GetF64(p + kLow);
  b.high = GetF64(p + kHigh);
  b.close = GetF64(p + kClose);
  b.volume = GetI32(p + kVolume);
  return b;
}

inline void WriteBar(uint8_t* p, const Bar& b) {
  using namespace bar_layout;
  PutI32(p + kTime, b.time);
  PutF64(p + kOpen, b.open);
  PutF64(p + kLow, b.low);
  PutF64(p + kHigh, b.high);
  PutF64(p + kClose, b.close);
  PutI32(p + kVolume, b.volume);
}

}  // namespace fw::core
