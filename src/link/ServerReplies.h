// The server's half of the protocol after login: every reply and push as the bytes to send
// through the session cipher. A builder refuses (nothing) what the client's reader would refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Bar.h"
#include "core/Records.h"
#include "link/PacketBuffer.h"
#include "link/TradeRequests.h"

namespace fw::link {

// A result byte; after 0 the table as one block (at most 524288 bytes).
std::optional<PacketBuffer> BuildSymbolsReply(int result, std::span<const core::SymbolRecord> symbols);
// A result byte; after 0 the account fields, the type byte "d" for a demo account, else "r".
PacketBuffer BuildAccountReply(int result, const core::AccountRecord& account);

// Pushes, each with its message byte.
std::optional<PacketBuffer> BuildQuotePush(std::span<const core::QuoteRecord> quotes);  // 1..4096
std::optional<PacketBuffer> BuildTickPush(std::span<const core::TickRecord> ticks);     // 1..255
// The three values, the trade count and, for 1..4096 trades, their block.
std::optional<PacketBuffer> BuildAccountPush(double balance, double credit, double margin,
                                             std::span<const core::TradeRecord> trades);
std::optional<PacketBuffer> BuildMailPush(std::span<const uint8_t> mailBlock);  // at most 65535 bytes
// The subject must be 1..255 bytes; the time text is cut to 19.
std::optional<PacketBuffer> BuildNewsPush(int32_t newsId, const std::string& timeText, const std::string& subject);

// A result byte; after 0 the text as one block (at most 65535 bytes).
std::optional<PacketBuffer> BuildNewsBodyReply(int result, const std::string& text);
// The count; for 1..32758 trades their block (no trades: the count 0 alone).
std::optional<PacketBuffer> BuildClosedTradesReply(std::span<const core::TradeRecord> trades);
// The count; for 1..65536 bars their block of 24-byte bars (no bars: the count 0 alone).
std::optional<PacketBuffer> BuildHistoryReply(std::span<const core::Bar> bars);

// The result byte; after 0 the bid and the ask.
PacketBuffer BuildPricesReply(int result, const Requote& prices);
// OpenOrder and CloseOrder: the result byte; after 24 the requote.
PacketBuffer BuildOrderReply(int result, const Requote& requote);
// DeleteOrder, ModifyOrder, CloseBy, ChangePassword: the result byte alone.
PacketBuffer BuildResultReply(int result);
// Our 51: the result byte; after 0 the count and the entries (trail_list_layout), at most
// kMaxListedTrails.
std::optional<PacketBuffer> BuildTrailingStopsReply(int result, std::span<const ListedTrail> trails);

}  // namespace fw::link
