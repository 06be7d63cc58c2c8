// One row of the Market Watch list (80 bytes in profiles/securities.dat) with its reader and
// writer. Plain value type.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "core/Le.h"

namespace fw::market {

namespace watch_layout {
inline constexpr size_t kSymbol = 0;  // char[8], at most 7 characters
inline constexpr size_t kDigits = 8;
// Takes bytes 12 and 13; 14 and 15 are reserved.
inline constexpr size_t kSymbolIndex = 12;  // int16
inline constexpr size_t kDirection = 16;
inline constexpr size_t kChanged = 20;
// Four bytes; 28 to 31 are reserved, which puts the doubles from 32 on at multiples of 8.
inline constexpr size_t kTime = 24;
inline constexpr size_t kBid = 32;
inline constexpr size_t kAsk = 40;
inline constexpr size_t kHigh = 48;
inline constexpr size_t kLow = 56;
// The last double ends at 64, so bytes 64 to 79 are reserved.
inline constexpr size_t kSize = 80;
}  // namespace watch_layout

// Stored in the file as an int32, so the numbers must not change.
enum Direction : int32_t { Rising = 0, Falling = 1, DirectionUnknown = 2 };

struct MarketWatchEntry {
  static constexpr size_t kSize = watch_layout::kSize;

  std::array<char, 8> symbol{};  // NUL-padded
  int32_t digits = 0;
  // Refreshed from the symbol table on loading; -1 when the table has no such name.
  int16_t symbolIndex = 0;
  int32_t direction = DirectionUnknown;
  // 1 while the row waits to be picked up by NextChanged or TakeChanged, which set it back to 0.
  int32_t changed = 0;
  int32_t time = 0;  // server seconds; compared as unsigned
  double bid = 0;
  double ask = 0;
  double high = 0;  // day's highest ask
  double low = 0;   // day's lowest bid

  std::string Symbol() const { return core::GetText(reinterpret_cast<const uint8_t*>(symbol.data()), 8); }
  // Longer names are cut to 7 characters.
  void SetSymbol(std::string_view name) {
    core::PutText(reinterpret_cast<uint8_t*>(symbol.data()), symbol.size(), name);
  }
  bool operator==(const MarketWatchEntry&) const = default;
};

inline MarketWatchEntry ReadMarketWatchEntry(const uint8_t* p) {
  using namespace watch_layout;
  MarketWatchEntry e;
  // Going through text drops whatever follows the first NUL in the file, which keeps the stored
  // name padded. Lookups compare all 8 bytes and would miss a name with leftovers behind it.
  e.SetSymbol(core::GetText(p + kSymbol, 8));
  e.digits = core::GetI32(p + kDigits);
  e.symbolIndex = core::GetI16(p + kSymbolIndex);
  e.direction = core::GetI32(p + kDirection);
  e.changed = core::GetI32(p + kChanged);
  e.time = core::GetI32(p + kTime);
  e.bid = core::GetF64(p + kBid);
  e.ask = core::GetF64(p + kAsk);
  e.high = core::GetF64(p + kHigh);
  e.low = core::GetF64(p + kLow);
  return e;
}

// Writes all 80 bytes; the reserved ones as zeros.
inline void WriteMarketWatchEntry(uint8_t* p, const MarketWatchEntry& e) {
  using namespace watch_layout;
  // Comes first: the fields below leave gaps, which would otherwise keep the buffer's old
  // contents.
  std::memset(p, 0, kSize);
  std::memcpy(p + kSymbol, e.symbol.data(), 8);
  // Ends the name within its field even if all 8 characters of the array were filled directly.
  p[kSymbol + 7] = 0;
  core::PutI32(p + kDigits, e.digits);
  core::PutI16(p + kSymbolIndex, e.symbolIndex);
  core::PutI32(p + kDirection, e.direction);
  core::PutI32(p + kChanged, e.changed);
  core::PutI32(p + kTime, e.time);
  core::PutF64(p + kBid, e.bid);
  core::PutF64(p + kAsk, e.ask);
  core::PutF64(p + kHigh, e.high);
  core::PutF64(p + kLow, e.low);
}

inline void PrintTo(const MarketWatchEntry& e, std::ostream* os) {
  *os << "{" << e.Symbol() << " digits " << e.digits << " index " << e.symbolIndex << " dir " << e.direction
      << " changed " << e.changed << " time " << e.time << " bid " << e.bid << " ask " << e.ask << " high " << e.high
      << " low " << e.low << "}";
}

}  // namespace fw::market
