// Symbol and trade records built field by field for the store tests.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <utility>

#include "core/Bar.h"
#include "core/Records.h"

namespace fw::core {
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the
// namespace of the types they print.
inline void PrintTo(const PriceUpdate& u, std::ostream* os) {
  *os << "{" << u.time << " " << u.symbol << " " << u.bid << "/" << u.ask << "}";
}
inline void PrintTo(const Bar& b, std::ostream* os) {
  *os << "{t " << b.time << " o " << b.open << " l " << b.low << " h " << b.high << " c " << b.close << " v "
      << b.volume << "}";
}
}  // namespace fw::core

namespace fw::test {

// The defaults make a symbol usable once it has a name and an index; a test changes just the
// fields it is about.
struct SymbolInfo {
  std::string name;
  int32_t symbolIndex = 0;
  int32_t digits = 4;
  double contractSize = 100000.0;
  int32_t profitMode = 0;
  int32_t invertedQuotes = 0;
  double tickValue = 0.0;
  double tickSize = 0.0;
  // {start, end} minutes per weekday, Sunday first; every day open around the clock by default.
  std::array<std::pair<int32_t, int32_t>, 7> sessions{
      {{0, 1440}, {0, 1440}, {0, 1440}, {0, 1440}, {0, 1440}, {0, 1440}, {0, 1440}}};
};

inline core::SymbolRecord MakeSymbol(const SymbolInfo& info) {
  using S = core::SymbolRecord;
  S s;
  // Bytes the terminal does not interpret carry a pattern, so that losing them shows.
  for (size_t i = 0; i < S::kSize; ++i) s.bytes()[i] = uint8_t(i * 7 + 3);
  // The fields go in after the pattern, which would otherwise wipe them. A field not set here
  // holds pattern bytes rather than zero: byte 1 is 10, and byte 37 is 262 cut to 6.
  s.SetText(S::kName, 12, info.name);
  s.SetI32(S::kProfitMode, info.profitMode);
  s.SetI32(S::kInvertedQuotes, info.invertedQuotes);
  s.SetI32(S::kTradeAllowed, 1);
  s.SetI32(S::kExecutionMode, 1);
  s.SetI32(S::kSymbolIndex, info.symbolIndex);
  s.SetI32(S::kDigits, info.digits);
  s.SetF64(S::kContractSize, info.contractSize);
  s.SetF64(S::kTickValue, info.tickValue);
  s.SetF64(S::kTickSize, info.tickSize);
  for (size_t d = 0; d < 7; ++d) {
    // Each weekday has its own slot of kSessionSize bytes, with the start minute at offset 0 and
    // the end minute at offset 4. Monday is d = 1, one slot after kSessions.
    s.SetI32(S::kSessions + d * S::kSessionSize, info.sessions[d].first);
    s.SetI32(S::kSessions + d * S::kSessionSize + 4, info.sessions[d].second);
  }
  return s;
}

inline core::SymbolRecord MakeSymbol(std::string name, int32_t symbolIndex, int32_t digits = 4) {
  SymbolInfo info;
  info.name = std::move(name);
  info.symbolIndex = symbolIndex;
  info.digits = digits;
  return MakeSymbol(info);
}

inline core::TradeRecord MakeTrade(int32_t ticket, const std::string& symbol, int16_t type, int32_t volume,
                                   double openPrice) {
  using T = core::TradeRecord;
  // Unlike MakeSymbol this lays down no pattern, so fields not set below stay as the record's
  // constructor leaves them.
  T t;
  t.SetI32(T::kTicket, ticket);
  t.SetText(T::kSymbol, 8, symbol);
  t.SetI16(T::kDigits, 4);
  t.SetI16(T::kType, type);
  // Volume counts hundredths of a lot, so 10 is 0.10 lot.
  t.SetI32(T::kVolume, volume);
  t.SetF64(T::kOpenPrice, openPrice);
  return t;
}

// A record of the closed-trades history (volume 1.50 lots unless changed).
inline core::TradeRecord MakeClosedTrade(int32_t ticket, const std::string& symbol, int16_t type, int32_t openTime,
                                         int32_t closeTime, double profit, double commission = 0, double swap = 0) {
  using T = core::TradeRecord;
  // The open price is fixed and no close price is set; the profit is stored as given, not worked
  // out from prices.
  T t = MakeTrade(ticket, symbol, type, 150, 1.2345);
  t.SetI32(T::kOpenTime, openTime);
  t.SetI32(T::kCloseTime, closeTime);
  t.SetF64(T::kProfit, profit);
  t.SetF64(T::kCommission, commission);
  t.SetF64(T::kSwap, swap);
  return t;
}

}  // namespace fw::test
