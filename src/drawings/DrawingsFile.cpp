/*
 * Converts a symbol's drawings to and from the bytes of its file and refuses what breaks the
 * format. Loading goes from LoadDrawings through ReadDrawings to ReadRecord, and the first problem
 * found ends it with a text and no drawings. Saving runs DrawingsProblem, then DrawingsBytes, then
 * the atomic write. Both directions check each object with DrawingProblem, so a limit changed
 * there applies to reading and writing alike.
 */
#include "drawings/DrawingsFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Le.h"

namespace fw::drawings {

namespace {

using namespace drw_layout;

DrawingsRead Refused(std::string why) { return {{}, {}, std::move(why)}; }

std::string At(size_t i) { return "record " + std::to_string(i + 1) + ": "; }

size_t RecordSize(const Drawing& d) { return kRecordFixed + d.text.size() + d.levels.size() * kLevelSize; }

// One record at p, `left` bytes before the end of the file; its length in `used`.
std::string ReadRecord(const uint8_t* p, size_t left, Drawing& d, size_t& used) {
  if (left < kRecordFixed)
    return "truncated: " + std::to_string(left) + " bytes, shorter than a record's " + std::to_string(kRecordFixed);
  const uint32_t length = core::GetU32(p + kLength);
  const size_t textLength = core::GetU16(p + kTextLength);
  const size_t levelCount = core::GetU16(p + kLevelCount);
  if (textLength > kMaxText) return "text of " + std::to_string(textLength) + " bytes, more than 1024";
  if (levelCount > kMaxLevels) return std::to_string(levelCount) + " levels, more than 16";
  // Both counts are bounded by now, so this is at most 68 + 1024 + 16 × 8 = 1220; five text bytes
  // and six levels make 68 + 5 + 48 = 121.
  const size_t want = kRecordFixed + textLength + levelCount * kLevelSize;
  // The stored length is redundant and must agree with the counts. It is compared before the bytes
  // left, so a wrong length is not reported as truncation.
  if (length != want)
    return "length " + std::to_string(length) + " where its text and levels make " + std::to_string(want);
  if (left < want) return "truncated: " + std::to_string(left) + " of its " + std::to_string(want) + " bytes";
  const uint8_t kind = p[kKind];
  if (!KnownKind(kind)) return "unknown kind " + std::to_string(kind);
  // Flags of 3 pass, 4 is refused: a bit ignored here would be lost at the next save.
  if (p[kFlags] & ~kKnownFlags) return "unknown flags " + std::to_string(p[kFlags]);
  d = Drawing{};
  d.id = core::GetU32(p + kId);
  d.kind = DrawingKind(kind);
  d.style.line = LineStyle(p[kStyle]);
  d.style.width = p[kWidth];
  d.style.locked = (p[kFlags] & kFlagLocked) != 0;
  d.style.hidden = (p[kFlags] & kFlagHidden) != 0;
  d.style.colour = core::GetU32(p + kColour);
  // The unused anchors are looked at too: DrawingsBytes leaves them zero, so other bytes there
  // would not survive a rewrite.
  for (size_t i = 0; i < size_t(kMaxAnchors); ++i) {
    const uint8_t* a = p + kAnchors + i * kAnchorSize;
    d.anchors[i].time = core::GetI64(a + kAnchorTime);
    d.anchors[i].price = core::GetF64(a + kAnchorPrice);
    // Zero bits, not merely zero: -0.0 would not come back the same.
    if (i >= size_t(AnchorCount(d.kind)) && std::any_of(a, a + kAnchorSize, [](uint8_t b) { return b != 0; }))
      return "anchor " + std::to_string(i + 1) + " is not used by a " + KindName(d.kind) + " but is not zero";
  }
  // Taken by count, so a NUL inside the text is kept.
  d.text.assign(reinterpret_cast<const char*>(p + kRecordFixed), textLength);
  for (size_t i = 0; i < levelCount; ++i)
    d.levels.push_back(core::GetF64(p + kRecordFixed + textLength + i * kLevelSize));
  if (d.id == 0) return "id 0";
  std::string problem = DrawingProblem(d);
  if (!problem.empty()) return problem;
  // Set only on success, when at least this many bytes were left, so the caller's offset never
  // passes the end.
  used = want;
  return {};
}

}  // namespace

DrawingsRead ReadDrawings(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeadSize) return Refused("too short: " + std::to_string(bytes.size()) + " bytes");
  if (bytes.size() > kMaxSize) return Refused("longer than " + std::to_string(kMaxSize) + " bytes");
  const uint8_t* p = bytes.data();
  if (std::memcmp(p + kMagic, kMagicText, sizeof kMagicText) != 0) return Refused("not a drawings file");
  const uint32_t version = core::GetU32(p + kVersion);
  if (version != kCurrentVersion) return Refused("unknown version " + std::to_string(version));
  DrawingsRead read;
  // The name must end before the field does, with nothing but zeros after it: EURUSD takes 6 of
  // the 12 bytes and the other 6 are 0.
  read.symbol = core::GetText(p + kSymbol, kSymbolSize);
  if (!ValidDrawingSymbol(read.symbol) ||
      !std::all_of(p + kSymbol + read.symbol.size(), p + kSymbol + kSymbolSize, [](uint8_t b) { return b == 0; }))
    return Refused("symbol \"" + read.symbol + "\" is not a symbol's name");
  const uint32_t count = core::GetU32(p + kCount);
  if (count > kMaxRecords) return Refused(std::to_string(count) + " records, more than 1000");
  size_t at = kHeadSize;
  std::set<uint32_t> ids;
  for (size_t i = 0; i < count; ++i) {
    Drawing d;
    size_t used = 0;
    const std::string problem = ReadRecord(p + at, bytes.size() - at, d, used);
    if (!problem.empty()) return Refused(At(i) + problem);
    if (!ids.insert(d.id).second) return Refused(At(i) + "id " + std::to_string(d.id) + " twice");
    read.drawings.push_back(std::move(d));
    at += used;
  }
  // The subtraction cannot wrap, as the offset stops at the end or before it.
  if (at != bytes.size()) return Refused(std::to_string(bytes.size() - at) + " bytes after the last record");
  return read;
}

DrawingsRead LoadDrawings(const std::filesystem::path& file, std::string_view symbol) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return Refused("absent");
  // One byte more than the limits allow tells an over-long file from a whole one.
  const auto bytes = core::ReadFileBytes(file, kMaxSize + 1);
  if (!bytes) return Refused("cannot be read");
  DrawingsRead read = ReadDrawings(*bytes);
  if (read.Ok() && !symbol.empty() && read.symbol != symbol)
    return Refused("foreign: the drawings of " + read.symbol + ", not of " + std::string(symbol));
  return read;
}

std::string DrawingsFileProblem(const std::filesystem::path& file) {
  // EURUSD.drw must hold EURUSD. A name without the ending, or .drw alone, gives an empty symbol,
  // and the owner is then not checked.
  const std::string name = file.filename().string();
  const std::string symbol =
      name.size() > 4 && name.ends_with(".drw") ? name.substr(0, name.size() - 4) : std::string();
  return LoadDrawings(file, symbol).problem;
}

// Repeats the reader's rules for a list in memory, unique ids included, so that a file
// ReadDrawings would refuse is not written.
std::string DrawingsProblem(std::string_view symbol, const std::vector<Drawing>& drawings) {
  if (!ValidDrawingSymbol(symbol)) return "symbol \"" + std::string(symbol) + "\" is not a symbol's name";
  if (drawings.size() > kMaxRecords) return std::to_string(drawings.size()) + " records, more than 1000";
  std::set<uint32_t> ids;
  for (size_t i = 0; i < drawings.size(); ++i) {
    const Drawing& d = drawings[i];
    if (d.id == 0) return At(i) + "id 0";
    if (!ids.insert(d.id).second) return At(i) + "id " + std::to_string(d.id) + " twice";
    const std::string problem = DrawingProblem(d);
    if (!problem.empty()) return At(i) + problem;
  }
  return {};
}

std::vector<uint8_t> DrawingsBytes(std::string_view symbol, const std::vector<Drawing>& drawings) {
  size_t size = kHeadSize;
  for (const Drawing& d : drawings) size += RecordSize(d);
  // Sized once, so the pointers into it stay valid, and zero-filled because the loop below skips
  // unused anchors, which the reader wants zero.
  std::vector<uint8_t> bytes(size, 0);
  uint8_t* p = bytes.data();
  std::memcpy(p + kMagic, kMagicText, sizeof kMagicText);
  core::PutU32(p + kVersion, kCurrentVersion);
  core::PutText(p + kSymbol, kSymbolSize, symbol);
  core::PutU32(p + kCount, uint32_t(drawings.size()));
  size_t at = kHeadSize;
  for (const Drawing& d : drawings) {
    uint8_t* r = p + at;
    core::PutU32(r + kLength, uint32_t(RecordSize(d)));
    core::PutU32(r + kId, d.id);
    r[kKind] = uint8_t(d.kind);
    r[kStyle] = uint8_t(d.style.line);
    // The narrowing casts in this record lose nothing within the limits the precondition sets:
    // width at most 5, text at most 1024.
    r[kWidth] = uint8_t(d.style.width);
    r[kFlags] = uint8_t((d.style.locked ? kFlagLocked : 0) | (d.style.hidden ? kFlagHidden : 0));
    core::PutU32(r + kColour, d.style.colour);
    for (size_t i = 0; i < size_t(AnchorCount(d.kind)); ++i) {
      uint8_t* a = r + kAnchors + i * kAnchorSize;
      core::PutI64(a + kAnchorTime, d.anchors[i].time);
      core::PutF64(a + kAnchorPrice, d.anchors[i].price);
    }
    core::PutU16(r + kTextLength, uint16_t(d.text.size()));
    core::PutU16(r + kLevelCount, uint16_t(d.levels.size()));
    std::copy(d.text.begin(), d.text.end(), r + kRecordFixed);  // counted bytes, no terminator
    for (size_t i = 0; i < d.levels.size(); ++i)
      core::PutF64(r + kRecordFixed + d.text.size() + i * kLevelSize, d.levels[i]);
    at += RecordSize(d);
  }
  return bytes;
}

bool SaveDrawings(const std::filesystem::path& file, std::string_view symbol, const std::vector<Drawing>& drawings) {
  // Needed before DrawingsBytes, which checks nothing itself; when it fails the file is not
  // touched.
  if (!DrawingsProblem(symbol, drawings).empty()) return false;
  return core::WriteFileAtomically(file, DrawingsBytes(symbol, drawings));
}

bool ValidDrawingSymbol(std::string_view symbol) {
  // At most 11 characters, which leaves a zero byte in the 12-byte field.
  if (symbol.empty() || symbol.size() >= kSymbolSize || symbol[0] == '.') return false;
  // Plain ranges instead of isalnum keep the locale out. Slash, backslash and colon are not in the
  // set, so a symbol is always a single path component.
  return std::all_of(symbol.begin(), symbol.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '#' || c == '&' || c == '+' || c == '-';
  });
}

std::filesystem::path DrawingsFolder() { return core::ProfilesFolder() / "drawings"; }

std::filesystem::path DrawingsFile(const std::filesystem::path& folder, std::string_view symbol) {
  if (!ValidDrawingSymbol(symbol)) return {};
  return folder / (std::string(symbol) + ".drw");
}

}  // namespace fw::drawings
