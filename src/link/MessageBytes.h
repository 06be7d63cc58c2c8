// Every message byte of the trading-server protocol, in one place. Numbers are never reused:
// a retired message keeps its byte reserved, and a new message takes a byte not listed here.
#pragma once

#include <cstdint>

#include "link/ResultCodes.h"

namespace fw::link::msg {

// Client to server. 02 carries two requests: the symbols request (16-byte digest) right after
// login, and the subscription (SubscriptionList) afterwards.
inline constexpr uint8_t kLogin = 0x00;
inline constexpr uint8_t kRegisterDemo = 0x01;  // sent without login, raw
inline constexpr uint8_t kSymbols = 0x02;
inline constexpr uint8_t kSubscription = 0x02;
inline constexpr uint8_t kAccount = 0x07;
inline constexpr uint8_t kNewsBody = 0x16;
inline constexpr uint8_t kPing = 0x17;
inline constexpr uint8_t kRequestPrices = 0x1A;
inline constexpr uint8_t kOpenOrder = 0x1B;
inline constexpr uint8_t kDeleteOrder = 0x1C;
inline constexpr uint8_t kModifyOrder = 0x1D;
inline constexpr uint8_t kCloseOrder = 0x1E;
inline constexpr uint8_t kCloseBy = 0x1F;
inline constexpr uint8_t kClosedTrades = 0x20;
inline constexpr uint8_t kChangePassword = 0x21;
inline constexpr uint8_t kHistory = 0x23;
// Our own extension, asked for only on a short worker connection: a position's trailing stop
// (server/DESIGN-trailing.md). No other peer of the protocol uses 50; a server that does not know
// it ends the connection.
inline constexpr uint8_t kTrailingStop = 0x50;
// Our own extension beside it, on the same kind of connection: the account's trailing stops, so
// that a terminal started anew learns the trails the server runs. No other peer uses 51 either.
inline constexpr uint8_t kListTrailingStops = 0x51;

// Server to client, pushed into the live connection; any other byte there is an error.
inline constexpr uint8_t kPushQuotes = 0x02;
inline constexpr uint8_t kPushTicks = 0x12;
inline constexpr uint8_t kPushAccount = 0x13;
inline constexpr uint8_t kPushMail = 0x15;
inline constexpr uint8_t kPushNews = 0x16;

}  // namespace fw::link::msg

namespace fw::link {

// Bounds on every count and size the client reads from the wire; each reply is refused beyond.
inline constexpr int32_t kSymbolTableLimit = 524288;  // bytes of the symbol table block
inline constexpr int32_t kTextBlockLimit = 65535;     // mail block, news text
inline constexpr int32_t kTextBufferSize = 65536;
inline constexpr int kMaxQuotes = 4096;        // full quotes per packet
inline constexpr int kMaxTicks = 255;          // ticks per packet (one count byte)
inline constexpr int kMaxPushTrades = 4096;    // trades per account push
inline constexpr int kMaxListedTrails = 4096;  // trails in the answer to 51, one per open trade at most
inline constexpr int32_t kClosedTradesBelow = 32759;
inline constexpr int32_t kMaxHistoryBars = 65536;
inline constexpr int kNewsSubjectBelow = 256;
inline constexpr int kMaxSubscription = 4096;  // server side: symbols in one subscription
inline constexpr double kMaxBarPrice = 100000000.0;

}  // namespace fw::link
