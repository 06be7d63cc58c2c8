#include "history/HstFile.h"

#include "core/Le.h"

namespace fw::history {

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

std::optional<std::string> SeriesFileName(std::string_view symbol, int32_t period) {
  if (symbol.empty() || symbol.find_first_of("\\/:") != std::string_view::npos ||
      symbol.find("..") != std::string_view::npos || symbol.find('\0') != std::string_view::npos)
    return std::nullopt;
  return std::string(symbol) + std::to_string(period) + ".hst";
}

}  // namespace fw::history
