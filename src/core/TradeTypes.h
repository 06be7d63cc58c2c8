// The trade types, the symbols' execution and profit modes, and the names of the trade types.
// The values are the wire and file values: never renumber them.
#pragma once

#include <cstdint>

namespace fw::core {

enum class TradeType : int16_t {
  Buy = 0,
  Sell = 1,
  BuyLimit = 2,
  SellLimit = 3,
  BuyStop = 4,
  SellStop = 5,
  Balance = 6,
  Credit = 7,
};

inline constexpr int kTradeTypeCount = 8;

// Positions and pending orders; balance and credit operations and unknown values are neither.
constexpr bool IsMarket(TradeType t) { return t == TradeType::Buy || t == TradeType::Sell; }
constexpr bool IsPending(TradeType t) { return t >= TradeType::BuyLimit && t <= TradeType::SellStop; }
constexpr bool IsOrder(TradeType t) { return t >= TradeType::Buy && t <= TradeType::SellStop; }
constexpr bool IsBuySide(TradeType t) {
  return t == TradeType::Buy || t == TradeType::BuyLimit || t == TradeType::BuyStop;
}
constexpr bool IsBalanceOperation(TradeType t) { return t == TradeType::Balance || t == TradeType::Credit; }

// How a symbol's market orders are priced (the symbol record's execution mode).
enum class ExecutionMode : int32_t {
  Request = 0,  // prices asked for first, then the order at them
  Instant = 1,  // the order at the shown price; the server may requote
  Market = 2,   // the order at whatever price the server fills
};

// How a symbol's profit is computed (the symbol record's profit mode).
enum class ProfitMode : int32_t {
  Forex = 0,
  Cfd = 1,
  Futures = 2,
  Stock = 3,
  Mode4 = 4,
  ForexAlike = 5,  // valued like Forex
  Mode6 = 6,
  Mode7 = 7,
};

constexpr bool IsForex(ProfitMode m) { return m == ProfitMode::Forex || m == ProfitMode::ForexAlike; }

// The long name ("buy limit") or the short one ("blimit"); any other value gives "error". Takes
// the raw value: records from the peer may hold anything.
inline const char* TradeTypeName(int type, bool longName) {
  static constexpr const char* kLong[kTradeTypeCount] = {"buy",      "sell",      "buy limit", "sell limit",
                                                         "buy stop", "sell stop", "balance",   "credit"};
  static constexpr const char* kShort[kTradeTypeCount] = {"buy",   "sell",  "blimit",  "slimit",
                                                          "bstop", "sstop", "balance", "credit"};
  if (type < 0 || type >= kTradeTypeCount) return "error";
  return longName ? kLong[type] : kShort[type];
}
inline const char* TradeTypeName(TradeType type, bool longName) { return TradeTypeName(int(type), longName); }

}  // namespace fw::core
