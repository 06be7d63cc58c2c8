// The alerts on drawn lines: which line of which symbol, which way a crossing counts, whether the
// alert is on. Kept beside alerts.ini (whose layout is not ours to change) in
// profiles/linealerts.dat. Pure functions; any thread.
//
// linealerts.dat, little-endian, the head and then the records:
//   head, 16 bytes
//     offset  0, 4 bytes: "FWLA"
//     offset  4, uint32: version, 1
//     offset  8, uint32: number of records, at most 256
//     offset 12, uint32: 0
//   each record, 24 bytes
//     offset  0, char[12]: the symbol, NUL-padded (ValidDrawingSymbol)
//     offset 12, uint32: the drawing's id in that symbol's drawings file, not 0
//     offset 16, uint8: what is watched: 1 the bid crossing the line
//     offset 17, uint8: direction: 1 up, 2 down, 3 either way
//     offset 18, uint8: flags: 1 enabled; no other bit
//     offset 19, uint8: 0
//     offset 20, uint32: 0
// The file is exactly head + count × 24 bytes; no symbol and id twice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "drawings/Crossings.h"

namespace fw::drawings {

namespace dla_layout {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kVersion = 4;
inline constexpr size_t kCount = 8;
inline constexpr size_t kReserved = 12;
inline constexpr size_t kHeadSize = 16;
inline constexpr char kMagicText[4] = {'F', 'W', 'L', 'A'};
inline constexpr uint32_t kCurrentVersion = 1;

inline constexpr size_t kSymbol = 0;
inline constexpr size_t kSymbolSize = 12;
inline constexpr size_t kId = 12;
inline constexpr size_t kWatch = 16;
inline constexpr size_t kDirection = 17;
inline constexpr size_t kFlags = 18;
inline constexpr size_t kPad = 19;
inline constexpr size_t kRecordReserved = 20;
inline constexpr size_t kRecordSize = 24;

inline constexpr uint8_t kWatchLine = 1;
inline constexpr uint8_t kFlagEnabled = 1;
inline constexpr size_t kMaxRecords = 256;
inline constexpr size_t kMaxSize = kHeadSize + kMaxRecords * kRecordSize;
}  // namespace dla_layout

struct LineAlertDef {
  std::string symbol;
  uint32_t id = 0;  // the drawing's
  CrossDirection direction = CrossDirection::Either;
  bool enabled = true;
  bool operator==(const LineAlertDef&) const = default;
};

struct LineAlertsRead {
  std::vector<LineAlertDef> alerts;
  std::string problem;  // why the bytes were refused; empty when read
  bool Ok() const { return problem.empty(); }
};

LineAlertsRead ReadLineAlerts(std::span<const uint8_t> bytes);
// A missing file is refused as "absent".
LineAlertsRead LoadLineAlerts(const std::filesystem::path& file);
// Why LoadLineAlerts would refuse the file; empty when it reads it.
std::string LineAlertsFileProblem(const std::filesystem::path& file);
// Why the alerts cannot be written; empty when they can.
std::string LineAlertsProblem(const std::vector<LineAlertDef>& alerts);
// REQUIRES: LineAlertsProblem(alerts) is empty.
std::vector<uint8_t> LineAlertsBytes(const std::vector<LineAlertDef>& alerts);
// Atomic rewrite; false when a limit is broken or the file could not be written.
bool SaveLineAlerts(const std::filesystem::path& file, const std::vector<LineAlertDef>& alerts);
// profiles/linealerts.dat of the install folder.
std::filesystem::path LineAlertsPath();

}  // namespace fw::drawings
