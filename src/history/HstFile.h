// The .hst bar file: a 144-byte header followed by 40-byte bars, oldest first. Layout, the bar
// check used on loading, and the one place where a symbol name from the server becomes a file name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Bar.h"

namespace fw::history {

namespace hst_layout {
inline constexpr size_t kVersion = 0;
inline constexpr size_t kText = 4;  // char[64], the maker's notice
inline constexpr size_t kTextSize = 64;
inline constexpr size_t kSymbol = 68;  // char[8]
inline constexpr size_t kSymbolSize = 8;
inline constexpr size_t kPeriod = 76;
inline constexpr size_t kReserved = 80;  // 64 zero bytes
inline constexpr size_t kHeaderSize = 144;
}  // namespace hst_layout

inline constexpr int32_t kHstVersion = 1;
inline constexpr char kHstNotice[] = "(C) Brightmoor Software, bar history";
// Files keep, and loading reads, only the newest bars.
inline constexpr size_t kFileBars = 512;

struct HstHeader {
  int32_t version = 0;
  std::string text;
  std::string symbol;
  int32_t period = 0;
};

HstHeader ReadHstHeader(const uint8_t* p);
// Version, notice, symbol and period over `p`; the other bytes are left as they are.
void FillHstHeader(uint8_t* p, std::string_view symbol, int32_t period);

// A bar loaded from a file is dropped when this fails: prices must be positive and at most 1e7,
// low at most high, volume not negative.
bool IsValidBar(const core::Bar& bar);

// Why a .hst file does not load whole: shorter than its header, a partial bar at the end, or bars
// that loading drops (IsValidBar); empty when every bar loads.
std::string HstFileProblem(const std::filesystem::path& file);

// "<symbol><period>.hst", or nothing when the symbol must not be used in a path: empty, or
// holding '\', '/', ':' or "..". Such a series lives in memory only.
std::optional<std::string> SeriesFileName(std::string_view symbol, int32_t period);

}  // namespace fw::history
