/*
 * Converts a list of indicator alerts to the bytes of indalerts.dat and back, refusing whatever
 * breaks the layout. Loading bounds the file size, then ReadIndicatorAlerts checks the head and
 * steps through records of varying length; saving checks the list before it builds the bytes.
 * DefProblem holds the value rules for both directions. One bad record refuses the whole file: the
 * result then carries a reason and no alerts, even if earlier records were good.
 */
#include "drawings/IndicatorAlertsFile.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Le.h"
#include "drawings/DrawingsFile.h"
#include "inds/ChartProfile.h"

namespace fw::drawings {

namespace {

using namespace dia_layout;

IndicatorAlertsRead Refused(std::string why) { return {{}, std::move(why)}; }

bool KnownPeriod(int32_t period) {
  for (int32_t p : inds::kChartPeriods)
    if (p == period) return true;
  return false;
}

std::string DefProblem(const IndicatorAlertDef& a) {
  if (!ValidDrawingSymbol(a.symbol)) return "symbol \"" + a.symbol + "\" is not one a drawings file can have";
  if (!KnownPeriod(a.period)) return "unknown period " + std::to_string(a.period);
  if (a.line > kMaxLine) return "line " + std::to_string(a.line) + ", more than 3";
  if (a.against > kMaxLine + 1 || a.against == a.line + 1)
    return "crosses line " + std::to_string(a.against) + ", not another of lines 1..4";
  if (a.against != 0 && a.level != 0) return "a level beside a crossed line";
  // The reader casts the raw byte to the enum without a check, so this range test is what keeps a
  // direction such as 0 or 4 out.
  const auto d = uint8_t(a.direction);
  if (d < 1 || d > 3) return "unknown direction " + std::to_string(d);
  if (!std::isfinite(a.level)) return "level not a number";
  if (a.indicator.empty() || a.indicator.size() > kMaxName)
    return "indicator name of " + std::to_string(a.indicator.size()) + " bytes, not 1..16";
  if (a.params.size() > kMaxParams)
    return "parameters of " + std::to_string(a.params.size()) + " bytes, more than 1024";
  return {};
}

}  // namespace

IndicatorAlertsRead ReadIndicatorAlerts(std::span<const uint8_t> bytes) {
  // The whole head must be present before its fields are read at fixed offsets.
  if (bytes.size() < kHeadSize) return Refused("too short: " + std::to_string(bytes.size()) + " bytes");
  if (std::memcmp(bytes.data() + kMagic, kMagicText, 4) != 0) return Refused("foreign: no FWIA mark");
  const uint32_t version = core::GetU32(bytes.data() + kVersion);
  if (version != kCurrentVersion) return Refused("unknown version " + std::to_string(version));
  const uint32_t count = core::GetU32(bytes.data() + kCount);
  if (count > kMaxRecords) return Refused(std::to_string(count) + " records, more than 64");
  if (core::GetU32(bytes.data() + kReserved) != 0) return Refused("reserved head field not 0");
  IndicatorAlertsRead read;
  size_t at = kHeadSize;
  for (size_t i = 0; i < count; ++i) {
    const std::string where = "record " + std::to_string(i + 1) + ": ";
    // This cannot wrap below zero: `at` only advances by a `want` already found to fit in the
    // bytes left.
    const size_t left = bytes.size() - at;
    if (left < kRecordFixed)
      return Refused(where + "truncated: " + std::to_string(left) + " bytes, shorter than a record's 40");
    const uint8_t* p = bytes.data() + at;
    const size_t nameLength = core::GetU16(p + kNameLength);
    const size_t paramsLength = core::GetU16(p + kParamsLength);
    if (nameLength > kMaxName) return Refused(where + "name of " + std::to_string(nameLength) + " bytes, more than 16");
    if (paramsLength > kMaxParams)
      return Refused(where + "parameters of " + std::to_string(paramsLength) + " bytes, more than 1024");
    // The size comes from the two text lengths, so a 3-byte name with 20 bytes of parameters makes
    // 63. Both lengths are bounded above, which keeps a record to 1080 bytes at most.
    const size_t want = kRecordFixed + nameLength + paramsLength;
    // The stored length is redundant and must agree with the computed one; the step to the next
    // record uses the computed one.
    if (core::GetU32(p + kLength) != want)
      return Refused(where + "length " + std::to_string(core::GetU32(p + kLength)) + " where its texts make " +
                     std::to_string(want));
    // The earlier check covered only the fixed 40 bytes; this one must pass before the name and
    // parameters behind them are read.
    if (left < want)
      return Refused(where + "truncated: " + std::to_string(left) + " of its " + std::to_string(want) + " bytes");
    // A zero in the last byte leaves at most 11 bytes for the symbol itself.
    if (p[kSymbol + kSymbolSize - 1] != 0) return Refused(where + "symbol not terminated");
    // Masking out the known bit leaves the unknown ones: flags 3 leave 2 and are refused.
    if (p[kFlags] & ~kFlagEnabled) return Refused(where + "unknown flags " + std::to_string(p[kFlags]));
    if (core::GetU32(p + kRecordReserved) != 0) return Refused(where + "reserved field not 0");
    IndicatorAlertDef a;
    a.symbol = core::GetText(p + kSymbol, kSymbolSize);
    // Leftover bytes behind the terminator are refused, so a symbol has just one accepted form in
    // the field.
    for (size_t k = a.symbol.size(); k < kSymbolSize; ++k)
      if (p[kSymbol + k] != 0) return Refused(where + "bytes after the symbol's end");
    a.period = core::GetI32(p + kPeriod);
    a.line = p[kLine];
    a.against = p[kAgainst];
    a.direction = CrossDirection(p[kDirection]);
    a.enabled = (p[kFlags] & kFlagEnabled) != 0;
    a.level = core::GetF64(p + kLevel);
    a.indicator.assign(reinterpret_cast<const char*>(p + kRecordFixed), nameLength);
    a.params.assign(reinterpret_cast<const char*>(p + kRecordFixed + nameLength), paramsLength);
    if (std::string problem = DefProblem(a); !problem.empty()) return Refused(where + problem);
    read.alerts.push_back(std::move(a));
    at += want;
  }
  // The loop ends exactly behind the last counted record, so a difference here means trailing
  // bytes.
  if (at != bytes.size()) return Refused(std::to_string(bytes.size() - at) + " bytes after the last record");
  return read;
}

IndicatorAlertsRead LoadIndicatorAlerts(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code overload does not throw; a failed lookup also yields false and is reported as
  // absent.
  if (!std::filesystem::exists(file, error)) return Refused("absent");
  // The limit passed is one byte above kMaxSize, so a result of that length can be told from a
  // file of exactly the largest size, 16 + 64 × 1080 = 69136 bytes.
  const auto bytes = core::ReadFileBytes(file, kMaxSize + 1);
  if (!bytes) return Refused("not readable");
  if (bytes->size() > kMaxSize) return Refused("larger than " + std::to_string(kMaxSize) + " bytes");
  return ReadIndicatorAlerts(*bytes);
}

std::string IndicatorAlertsFileProblem(const std::filesystem::path& file) { return LoadIndicatorAlerts(file).problem; }

// Reports the first alert that fails, in list order, without its position. Two equal alerts are
// accepted.
std::string IndicatorAlertsProblem(const std::vector<IndicatorAlertDef>& alerts) {
  if (alerts.size() > kMaxRecords) return std::to_string(alerts.size()) + " alerts, more than 64";
  for (const IndicatorAlertDef& a : alerts)
    if (std::string problem = DefProblem(a); !problem.empty()) return problem;
  return {};
}

std::vector<uint8_t> IndicatorAlertsBytes(const std::vector<IndicatorAlertDef>& alerts) {
  std::vector<uint8_t> out(kHeadSize, 0);
  std::memcpy(out.data() + kMagic, kMagicText, 4);
  core::PutU32(out.data() + kVersion, kCurrentVersion);
  core::PutU32(out.data() + kCount, uint32_t(alerts.size()));
  for (const IndicatorAlertDef& a : alerts) {
    const size_t at = out.size();
    // Growing the vector may move its storage, so `p` is taken afresh from the offset after each
    // resize. The zero fill also supplies the symbol's padding and the reserved field.
    out.resize(at + kRecordFixed + a.indicator.size() + a.params.size(), 0);
    uint8_t* p = out.data() + at;
    core::PutU32(p + kLength, uint32_t(kRecordFixed + a.indicator.size() + a.params.size()));
    core::PutText(p + kSymbol, kSymbolSize, a.symbol);
    core::PutI32(p + kPeriod, a.period);
    p[kLine] = a.line;
    p[kAgainst] = a.against;
    p[kDirection] = uint8_t(a.direction);
    p[kFlags] = a.enabled ? kFlagEnabled : 0;
    core::PutF64(p + kLevel, a.level);
    // The narrowing to 16 bits loses nothing only because the caller has already held the texts to
    // 16 and 1024 bytes.
    core::PutU16(p + kNameLength, uint16_t(a.indicator.size()));
    core::PutU16(p + kParamsLength, uint16_t(a.params.size()));
    // Counted texts, no terminating NUL in the file.
    std::copy(a.indicator.begin(), a.indicator.end(), p + kRecordFixed);
    std::copy(a.params.begin(), a.params.end(), p + kRecordFixed + a.indicator.size());
  }
  return out;
}

bool SaveIndicatorAlerts(const std::filesystem::path& file, const std::vector<IndicatorAlertDef>& alerts) {
  // IndicatorAlertsBytes checks nothing itself, so the limits are tested here, before the file is
  // touched.
  if (!IndicatorAlertsProblem(alerts).empty()) return false;
  return core::WriteFileAtomically(file, IndicatorAlertsBytes(alerts));
}

std::filesystem::path IndicatorAlertsPath() { return core::ProfilesFolder() / "indalerts.dat"; }

}  // namespace fw::drawings
