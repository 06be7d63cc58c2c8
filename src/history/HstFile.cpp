/*
 * Turns bar-file headers into fields and back, judges single bars, and builds the file name of a
 * series. HistoryCenter uses the name and the bar check when loading and the header filler when
 * saving. HstFileProblem reads a whole file on its own and applies the same bar check, so its
 * verdict agrees with what loading would drop.
 */
#include "history/HstFile.h"

#include <cstdio>

#include "core/Files.h"
#include "core/Le.h"

namespace fw::history {

// Takes the fields as they stand; checking the version or symbol is left to the caller. `p` must
// hold a whole header.
HstHeader ReadHstHeader(const uint8_t* p) {
  using namespace hst_layout;
  HstHeader h;
  h.version = core::GetI32(p + kVersion);
  h.text = core::GetText(p + kText, kTextSize);
  h.symbol = core::GetText(p + kSymbol, kSymbolSize);
  h.period = core::GetI32(p + kPeriod);
  return h;
}

void FillHstHeader(uint8_t* p, std::string_view symbol, int32_t period) {
  using namespace hst_layout;
  core::PutI32(p + kVersion, kHstVersion);
  core::PutText(p + kText, kTextSize, kHstNotice);
  core::PutText(p + kSymbol, kSymbolSize, symbol);
  core::PutI32(p + kPeriod, period);
}

bool IsValidBar(const core::Bar& b) {
  constexpr double kMax = 10000000.0;
  // Written as "must be positive" so that a NaN from a damaged file fails too.
  if (!(b.open > 0) || !(b.close > 0) || !(b.low > 0) || !(b.high > 0)) return false;
  if (b.low > b.high || b.volume < 0) return false;
  return b.open <= kMax && b.close <= kMax && b.low <= kMax && b.high <= kMax;
}

// The first problem in the order header, partial bar, invalid bars is the one reported. The
// header's contents are not examined, just its length.
std::string HstFileProblem(const std::filesystem::path& file) {
  using namespace hst_layout;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return "cannot be read";
  uint8_t header[kHeaderSize];
  const size_t headerRead = std::fread(header, 1, kHeaderSize, f);
  if (headerRead != kHeaderSize) {
    std::fclose(f);
    return "truncated: " + std::to_string(headerRead) + " bytes, shorter than the " + std::to_string(kHeaderSize) +
           "-byte header";
  }
  // Bar by bar, so that a file of any length is checked in little memory.
  uint8_t raw[core::bar_layout::kSize];
  size_t invalid = 0;
  size_t got = 0;
  while ((got = std::fread(raw, 1, sizeof raw, f)) == sizeof raw)
    if (!IsValidBar(core::ReadBar(raw))) ++invalid;
  std::fclose(f);
  // The loop ends on a short read: 0 bytes means the file ended on a bar boundary, anything else
  // is the size of the partial bar.
  if (got != 0) return core::PartialRecordProblem(got, sizeof raw);
  if (invalid != 0) return std::to_string(invalid) + " invalid bar(s), which loading drops";
  return {};
}

// Symbol EURUSD with period 60 gives EURUSD60.hst. A NUL is refused too, because fopen would end
// the path there.
std::optional<std::string> SeriesFileName(std::string_view symbol, int32_t period) {
  if (symbol.empty() || symbol.find_first_of("\\/:") != std::string_view::npos ||
      symbol.find("..") != std::string_view::npos || symbol.find('\0') != std::string_view::npos)
    return std::nullopt;
  return std::string(symbol) + std::to_string(period) + ".hst";
}

}  // namespace fw::history
