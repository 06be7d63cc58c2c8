// One price bar: the same 40 bytes in memory, in .hst files and in downloaded history.
#pragma once

#include <cstdint>

#include "core/Le.h"

namespace fw::core {

struct Bar {
  int32_t time = 0;  // server time, seconds since 1970-01-01, start of the bar
  double open = 0;
  double low = 0;
  double high = 0;
  double close = 0;
  int32_t volume = 0;

  bool operator==(const Bar&) const = default;
};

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
