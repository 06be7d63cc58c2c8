// The result codes of the trading-server protocol and their journal texts. A result travels as
// one byte; codecs pass a peer's byte on as an int, which may be a value not listed here.
#pragma once

#include <iosfwd>

namespace fw::link {

enum class Result : int {
  Ok = 0,
  OkNothing = 1,  // accepted with nothing to send (a symbol table the client has already)
  Error = 2,
  InvalidParameters = 3,
  ServerBusy = 4,
  AccountDisabled = 5,
  InvalidAccount = 6,
  Timeout = 7,
  InvalidPrices = 8,
  MarketClosed = 9,
  TradeDisabled = 10,
  NotEnoughMoney = 11,
  PriceChanged = 12,
  OffQuotes = 13,
  DealerBusy = 14,
  OldVersion = 15,
  MultipleConnections = 16,
  NoConnection = 17,
  NotEnoughRights = 18,
  InvalidStops = 19,
  InvalidVolume = 22,  // no journal text of its own
  Requote = 24,        // no journal text: callers treat it apart
};

// The byte a result travels as.
constexpr int Code(Result r) { return int(r); }

// The journal text of a result ("ok", "invalid parameters", ...); "unknown error" for any other.
const char* ResultText(Result r);
inline const char* ResultText(int code) { return ResultText(Result(code)); }

// "6 (invalid account)": the byte and its text, for test failures and diagnostics.
std::ostream& operator<<(std::ostream& os, Result r);

}  // namespace fw::link
