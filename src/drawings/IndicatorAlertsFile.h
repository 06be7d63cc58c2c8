// The alerts on indicators: one line of an indicator over one symbol and period crossing a level
// ("RSI(14) crosses 70") or another line of it ("MACD main crosses signal"), evaluated whether or
// not a chart shows it. Kept beside alerts.ini (whose layout is not
// ours to change) in profiles/indalerts.dat. Pure functions; any thread.
//
// indalerts.dat, little-endian, the head and then the records one after another:
//   head, 16 bytes
//     offset  0, 4 bytes: "FWIA"
//     offset  4, uint32: version, 1
//     offset  8, uint32: number of records, at most 64
//     offset 12, uint32: 0
//   each record, 40 bytes and then the indicator's name and its parameters
//     offset  0, uint32: length of the whole record, 40 + name length + parameters length
//     offset  4, char[12]: the symbol, NUL-padded (ValidDrawingSymbol)
//     offset 16, int32: the period in minutes, one of 1, 5, 15, 30, 60, 240, 1440, 10080
//     offset 20, uint8: the indicator's line (value array), 0..3
//     offset 21, uint8: direction: 1 up, 2 down, 3 either way
//     offset 22, uint8: flags: 1 enabled; no other bit
//     offset 23, uint8: what the line crosses: 0 the level, 1..4 the indicator's line of that
//                       number (not the watched line itself)
//     offset 24, float64: the level (finite; 0 when another line is crossed)
//     offset 32, uint16: name length, 1..16 (the indicator's short name, "RSI")
//     offset 34, uint16: parameters length, at most 1024 (its section as a chart profile writes it)
//     offset 36, uint32: 0
//     offset 40: the name bytes, then the parameter bytes
// Nothing may follow the last record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "drawings/Crossings.h"

namespace fw::drawings {

namespace dia_layout {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kVersion = 4;
inline constexpr size_t kCount = 8;
inline constexpr size_t kReserved = 12;
inline constexpr size_t kHeadSize = 16;
inline constexpr char kMagicText[4] = {'F', 'W', 'I', 'A'};
inline constexpr uint32_t kCurrentVersion = 1;

inline constexpr size_t kLength = 0;
inline constexpr size_t kSymbol = 4;
inline constexpr size_t kSymbolSize = 12;
inline constexpr size_t kPeriod = 16;
inline constexpr size_t kLine = 20;
inline constexpr size_t kDirection = 21;
inline constexpr size_t kFlags = 22;
inline constexpr size_t kAgainst = 23;
inline constexpr size_t kLevel = 24;
inline constexpr size_t kNameLength = 32;
inline constexpr size_t kParamsLength = 34;
inline constexpr size_t kRecordReserved = 36;
inline constexpr size_t kRecordFixed = 40;

inline constexpr uint8_t kFlagEnabled = 1;
inline constexpr uint8_t kMaxLine = 3;
inline constexpr size_t kMaxName = 16;
inline constexpr size_t kMaxParams = 1024;
inline constexpr size_t kMaxRecords = 64;
inline constexpr size_t kMaxSize = kHeadSize + kMaxRecords * (kRecordFixed + kMaxName + kMaxParams);
}  // namespace dia_layout

struct IndicatorAlertDef {
  std::string symbol;
  int32_t period = 60;
  std::string indicator;  // short name: "RSI", "MACD"
  std::string params;     // the indicator's section, ">RSI" to "<RSI"
  uint8_t line = 0;
  double level = 0;
  CrossDirection direction = CrossDirection::Either;
  bool enabled = true;
  uint8_t against = 0;  // what `line` crosses: 0 the level; n the indicator's line n − 1
  bool operator==(const IndicatorAlertDef&) const = default;
};

struct IndicatorAlertsRead {
  std::vector<IndicatorAlertDef> alerts;
  std::string problem;  // why the bytes were refused; empty when read
  bool Ok() const { return problem.empty(); }
};

IndicatorAlertsRead ReadIndicatorAlerts(std::span<const uint8_t> bytes);
// A missing file is refused as "absent".
IndicatorAlertsRead LoadIndicatorAlerts(const std::filesystem::path& file);
// Why LoadIndicatorAlerts would refuse the file; empty when it reads it.
std::string IndicatorAlertsFileProblem(const std::filesystem::path& file);
// Why the alerts cannot be written; empty when they can.
std::string IndicatorAlertsProblem(const std::vector<IndicatorAlertDef>& alerts);
// REQUIRES: IndicatorAlertsProblem(alerts) is empty.
std::vector<uint8_t> IndicatorAlertsBytes(const std::vector<IndicatorAlertDef>& alerts);
// Atomic rewrite; false when a limit is broken or the file could not be written.
bool SaveIndicatorAlerts(const std::filesystem::path& file, const std::vector<IndicatorAlertDef>& alerts);
// profiles/indalerts.dat of the install folder.
std::filesystem::path IndicatorAlertsPath();

}  // namespace fw::drawings
