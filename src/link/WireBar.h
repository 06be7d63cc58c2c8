// The 24-byte bar of a history reply: time, open, low, high, close as float32, volume.
#pragma once

#include <cstdint>

#include "core/Bar.h"
#include "core/Records.h"
#include "link/MessageBytes.h"

namespace fw::link {

namespace wirebar_layout {
inline constexpr size_t kTime = 0;
inline constexpr size_t kOpen = 4;
inline constexpr size_t kLow = 8;
inline constexpr size_t kHigh = 12;
inline constexpr size_t kClose = 16;
inline constexpr size_t kVolume = 20;
inline constexpr size_t kSize = 24;
}  // namespace wirebar_layout

struct WireBar {
  int32_t time = 0;
  float open = 0;
  float low = 0;
  float high = 0;
  float close = 0;
  int32_t volume = 0;
  bool operator==(const WireBar&) const = default;
};

inline WireBar ReadWireBar(const uint8_t* p) {
  using namespace wirebar_layout;
  return {core::GetI32(p + kTime), core::GetF32(p + kOpen),  core::GetF32(p + kLow),
          core::GetF32(p + kHigh), core::GetF32(p + kClose), core::GetI32(p + kVolume)};
}

inline void WriteWireBar(uint8_t* p, const WireBar& b) {
  using namespace wirebar_layout;
  core::PutI32(p + kTime, b.time);
  core::PutF32(p + kOpen, b.open);
  core::PutF32(p + kLow, b.low);
  core::PutF32(p + kHigh, b.high);
  core::PutF32(p + kClose, b.close);
  core::PutI32(p + kVolume, b.volume);
}

// The server's side: a stored bar as it goes on the wire.
inline WireBar ToWireBar(const core::Bar& b) {
  return {b.time, float(b.open), float(b.low), float(b.high), float(b.close), b.volume};
}

// The checks a received bar must pass before it is kept. NaN prices fail with the rest.
inline bool IsValidWireBar(const WireBar& b) {
  auto priceOk = [](float v) { return v > 0.0f && double(v) <= kMaxBarPrice; };
  if (b.time == 0 || b.volume <= 0) return false;
  if (!priceOk(b.open) || !priceOk(b.low) || !priceOk(b.high) || !priceOk(b.close)) return false;
  if (b.open < b.low || b.open > b.high) return false;
  if (b.close < b.low || b.close > b.high) return false;
  return !(b.low > b.high);
}

}  // namespace fw::link
