// Names of the trade types 0..7 (buy, sell, the four pending kinds, balance, credit).
#pragma once

namespace fw::core {

inline constexpr int kTradeTypeCount = 8;

// The long name ("buy limit") or the short one ("blimit"); any other type gives "error".
inline const char* TradeTypeName(int type, bool longName) {
  static constexpr const char* kLong[kTradeTypeCount] = {"buy",      "sell",      "buy limit", "sell limit",
                                                         "buy stop", "sell stop", "balance",   "credit"};
  static constexpr const char* kShort[kTradeTypeCount] = {"buy",   "sell",  "blimit",  "slimit",
                                                          "bstop", "sstop", "balance", "credit"};
  if (type < 0 || type >= kTradeTypeCount) return "error";
  return longName ? kLong[type] : kShort[type];
}

}  // namespace fw::core
