/*
 * Converts the alerts on drawn lines to the bytes of linealerts.dat and back. Records have one
 * fixed size, so the reader settles the total length once and then indexes freely. Reader and
 * writer share DefProblem and the rule that a symbol and id pair occurs once, so a list that may
 * be saved is not refused for those reasons when loaded. A refusal gives a reason and an empty
 * list, whichever record caused it.
 */
#include "drawings/LineAlertsFile.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Le.h"
#include "drawings/DrawingsFile.h"

namespace fw::drawings {

namespace {

using namespace dla_layout;

LineAlertsRead Refused(std::string why) { return {{}, std::move(why)}; }

std::string DefProblem(const LineAlertDef& a) {
  if (!ValidDrawingSymbol(a.symbol)) return "symbol \"" + a.symbol + "\" is not one a drawings file can have";
  if (a.id == 0) return "drawing id 0";
  // Both lists from callers and bytes cast by the reader pass through here, so values outside 1..3
  // are stopped in either direction.
  const auto d = uint8_t(a.direction);
  if (d < 1 || d > 3) return "unknown direction " + std::to_string(d);
  return {};
}

}  // namespace

LineAlertsRead ReadLineAlerts(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeadSize) return Refused("too short: " + std::to_string(bytes.size()) + " bytes");
  if (std::memcmp(bytes.data() + kMagic, kMagicText, 4) != 0) return Refused("foreign: no FWLA mark");
  const uint32_t version = core::GetU32(bytes.data() + kVersion);
  if (version != kCurrentVersion) return Refused("unknown version " + std::to_string(version));
  const uint32_t count = core::GetU32(bytes.data() + kCount);
  // The count is bounded before it is used to compute a size.
  if (count > kMaxRecords) return Refused(std::to_string(count) + " records, more than 256");
  if (core::GetU32(bytes.data() + kReserved) != 0) return Refused("reserved head field not 0");
  // Two records make 16 + 2 × 24 = 64 bytes. Requiring exact equality rules out both truncation
  // and trailing bytes, so the loop needs no bounds checks of its own.
  const size_t want = kHeadSize + size_t(count) * kRecordSize;
  if (bytes.size() != want)
    return Refused(std::to_string(bytes.size()) + " bytes where " + std::to_string(count) + " records make " +
                   std::to_string(want));
  LineAlertsRead read;
  // Keyed by symbol and id together, since ids belong to one symbol's drawings: the same id under
  // two symbols is no duplicate.
  std::set<std::pair<std::string, uint32_t>> seen;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes.data() + kHeadSize + i * kRecordSize;
    const std::string at = "record " + std::to_string(i + 1) + ": ";
    if (p[kSymbol + kSymbolSize - 1] != 0) return Refused(at + "symbol not terminated");
    // Only one kind of watch exists, so it is checked and then dropped; LineAlertDef has no field
    // for it.
    if (p[kWatch] != kWatchLine) return Refused(at + "unknown watch " + std::to_string(p[kWatch]));
    if (p[kFlags] & ~kFlagEnabled) return Refused(at + "unknown flags " + std::to_string(p[kFlags]));
    if (p[kPad] != 0 || core::GetU32(p + kRecordReserved) != 0) return Refused(at + "reserved field not 0");
    LineAlertDef a;
    a.symbol = core::GetText(p + kSymbol, kSymbolSize);
    // The field's bytes after the name must be zero too, so that the file is what the writer gives.
    for (size_t k = a.symbol.size(); k < kSymbolSize; ++k)
      if (p[kSymbol + k] != 0) return Refused(at + "bytes after the symbol's end");
    a.id = core::GetU32(p + kId);
    a.direction = CrossDirection(p[kDirection]);
    a.enabled = (p[kFlags] & kFlagEnabled) != 0;
    if (std::string problem = DefProblem(a); !problem.empty()) return Refused(at + problem);
    // emplace reports false in `second` when the pair is already present. A disabled alert counts
    // as well.
    if (!seen.emplace(a.symbol, a.id).second) return Refused(at + "a second alert on the same line");
    read.alerts.push_back(std::move(a));
  }
  return read;
}

LineAlertsRead LoadLineAlerts(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return Refused("absent");
  // One byte above the limit is allowed through so that the size test below can tell too large
  // from exactly full, 16 + 256 × 24 = 6160 bytes.
  const auto bytes = core::ReadFileBytes(file, kMaxSize + 1);
  if (!bytes) return Refused("not readable");
  if (bytes->size() > kMaxSize) return Refused("larger than " + std::to_string(kMaxSize) + " bytes");
  return ReadLineAlerts(*bytes);
}

std::string LineAlertsFileProblem(const std::filesystem::path& file) { return LoadLineAlerts(file).problem; }

std::string LineAlertsProblem(const std::vector<LineAlertDef>& alerts) {
  if (alerts.size() > kMaxRecords) return std::to_string(alerts.size()) + " alerts, more than 256";
  // The same duplicate rule as in ReadLineAlerts; if it were dropped here, a save could succeed
  // and the next load refuse the whole file.
  std::set<std::pair<std::string, uint32_t>> seen;
  for (const LineAlertDef& a : alerts) {
    if (std::string problem = DefProblem(a); !problem.empty()) return problem;
    if (!seen.emplace(a.symbol, a.id).second) return "a second alert on the same line";
  }
  return {};
}

std::vector<uint8_t> LineAlertsBytes(const std::vector<LineAlertDef>& alerts) {
  // Sized once for all records, so pointers into it stay valid. The zero fill provides the
  // reserved fields and the pad byte, which are not written below and which the reader requires to
  // be 0.
  std::vector<uint8_t> out(kHeadSize + alerts.size() * kRecordSize, 0);
  std::memcpy(out.data() + kMagic, kMagicText, 4);
  core::PutU32(out.data() + kVersion, kCurrentVersion);
  core::PutU32(out.data() + kCount, uint32_t(alerts.size()));
  for (size_t i = 0; i < alerts.size(); ++i) {
    uint8_t* p = out.data() + kHeadSize + i * kRecordSize;
    core::PutText(p + kSymbol, kSymbolSize, alerts[i].symbol);
    core::PutU32(p + kId, alerts[i].id);
    p[kWatch] = kWatchLine;
    p[kDirection] = uint8_t(alerts[i].direction);
    p[kFlags] = alerts[i].enabled ? kFlagEnabled : 0;
  }
  return out;
}

bool SaveLineAlerts(const std::filesystem::path& file, const std::vector<LineAlertDef>& alerts) {
  // A list that breaks a rule is turned away before anything is written, so the existing file
  // stays as it was.
  if (!LineAlertsProblem(alerts).empty()) return false;
  return core::WriteFileAtomically(file, LineAlertsBytes(alerts));
}

std::filesystem::path LineAlertsPath() { return core::ProfilesFolder() / "linealerts.dat"; }

}  // namespace fw::drawings
