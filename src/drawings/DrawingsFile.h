// One symbol's drawings on disk: profiles/drawings/<SYMBOL>.drw. Pure functions; any thread.
//
// <SYMBOL>.drw, little-endian, the head and then the records one after another:
//   head, 24 bytes
//     offset  0, 4 bytes: "FWDR"
//     offset  4, uint32: version, 1
//     offset  8, char[12]: the symbol, NUL-padded (1..11 characters of ValidDrawingSymbol); a file
//                          of another symbol than its name says is refused as foreign
//     offset 20, uint32: number of records, at most 1000
//   each record, 68 bytes and then its text and levels
//     offset  0, uint32: length of the whole record, 68 + text length + 8 × level count
//     offset  4, uint32: id, not 0 and not twice in a file
//     offset  8, uint8: kind (DrawingKind, 1..8)
//     offset  9, uint8: line style, 0 solid, 1 dashed
//     offset 10, uint8: width, 1..5
//     offset 11, uint8: flags: 1 locked, 2 hidden; no other bit
//     offset 12, uint32: colour 0x00BBGGRR (top byte 0)
//     offset 16, 3 anchors of 16 bytes: int64 time (seconds, within ±2^40), float64 price
//                (finite); the anchors the kind does not use are all zero
//     offset 64, uint16: text length, at most 1024
//     offset 66, uint16: level count: 1..16 for a Fibonacci retracement, 0 for the others
//     offset 68: the text bytes (any bytes), then the levels, float64 each, within ±10
// Nothing may follow the last record, so a file that reads is exactly the bytes DrawingsBytes
// would give for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawings/Drawing.h"

namespace fw::drawings {

namespace drw_layout {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kVersion = 4;
inline constexpr size_t kSymbol = 8;
inline constexpr size_t kSymbolSize = 12;
inline constexpr size_t kCount = 20;
inline constexpr size_t kHeadSize = 24;
inline constexpr char kMagicText[4] = {'F', 'W', 'D', 'R'};
inline constexpr uint32_t kCurrentVersion = 1;

inline constexpr size_t kLength = 0;
inline constexpr size_t kId = 4;
inline constexpr size_t kKind = 8;
inline constexpr size_t kStyle = 9;
inline constexpr size_t kWidth = 10;
inline constexpr size_t kFlags = 11;
inline constexpr size_t kColour = 12;
inline constexpr size_t kAnchors = 16;
inline constexpr size_t kAnchorTime = 0;
inline constexpr size_t kAnchorPrice = 8;
inline constexpr size_t kAnchorSize = 16;
inline constexpr size_t kTextLength = 64;
inline constexpr size_t kLevelCount = 66;
inline constexpr size_t kRecordFixed = 68;
inline constexpr size_t kLevelSize = 8;

inline constexpr uint8_t kFlagLocked = 1;
inline constexpr uint8_t kFlagHidden = 2;
inline constexpr uint8_t kKnownFlags = kFlagLocked | kFlagHidden;

inline constexpr size_t kMaxRecords = 1000;
inline constexpr size_t kMaxRecord = kRecordFixed + kMaxText + kMaxLevels * kLevelSize;
// The largest file the limits allow; a reader never takes more.
inline constexpr size_t kMaxSize = kHeadSize + kMaxRecords * kMaxRecord;
}  // namespace drw_layout

// A read: the symbol and its drawings when `problem` is empty; otherwise nothing and why the bytes
// were refused ("too short: 7 bytes", "record 3: unknown kind 9", ...).
struct DrawingsRead {
  std::string symbol;
  std::vector<Drawing> drawings;
  std::string problem;
  bool Ok() const { return problem.empty(); }
};

DrawingsRead ReadDrawings(std::span<const uint8_t> bytes);
// A missing file is refused too ("absent"); the caller then starts with no drawings. With
// `symbol` given, a file of another symbol is refused as well.
DrawingsRead LoadDrawings(const std::filesystem::path& file, std::string_view symbol = {});
// Why LoadDrawings would refuse the file (its own symbol checked against its name); empty when it
// reads it.
std::string DrawingsFileProblem(const std::filesystem::path& file);

// Why the drawings cannot be written (the reader's limits); empty when they can.
std::string DrawingsProblem(std::string_view symbol, const std::vector<Drawing>& drawings);
// The file's bytes. REQUIRES: DrawingsProblem(symbol, drawings) is empty.
std::vector<uint8_t> DrawingsBytes(std::string_view symbol, const std::vector<Drawing>& drawings);
// Writes the file atomically; false when the drawings break a limit or the file could not be
// written (the old file then stays).
bool SaveDrawings(const std::filesystem::path& file, std::string_view symbol, const std::vector<Drawing>& drawings);

// A symbol that may name a file: 1..11 of [A-Za-z0-9._#&+-], not starting with '.'.
bool ValidDrawingSymbol(std::string_view symbol);
// profiles/drawings of the install folder.
std::filesystem::path DrawingsFolder();
// <folder>/<symbol>.drw; empty when the symbol is not valid.
std::filesystem::path DrawingsFile(const std::filesystem::path& folder, std::string_view symbol);

}  // namespace fw::drawings
