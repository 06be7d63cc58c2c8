// The client's requests after login and their replies: symbols, subscription, account, ping,
// news body, closed trades, history bars and the password change. Each only moves and checks
// bytes and returns what it decoded; the caller hands it to the stores.
// Runs on the thread that owns the channel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/AccountsList.h"
#include "core/Bar.h"
#include "core/Records.h"
#include "link/Channel.h"

namespace fw::link {

using SymbolsDigest = std::array<uint8_t, 16>;

// The account reply after its result byte, and where each field goes in the AccountRecord.
namespace account_reply_layout {
inline constexpr size_t kType = 0;              // "d" for a demo account -> demo flag (4)
inline constexpr size_t kWord197 = 1;           // -> 197
inline constexpr size_t kBalance = 5;           // -> 136 and 168
inline constexpr size_t kFreeMarginMode = 13;   // -> 184
inline constexpr size_t kMarginCallLevel = 17;  // -> 188
inline constexpr size_t kMarginCallMode = 21;   // byte -> 192
inline constexpr size_t kWord193 = 22;          // -> 193
inline constexpr size_t kName = 26;             // char[64] -> 8
inline constexpr size_t kSecond = 90;           // char[64] -> 72
inline constexpr size_t kSize = 154;
}  // namespace account_reply_layout

// The new symbol table, or nothing (the server kept the stored one, or the exchange failed).
std::optional<std::vector<core::SymbolRecord>> RequestSymbols(Channel& channel, const SymbolsDigest& digest);

// 02, the int16 count, the int16 symbol indexes. No answer. True if sent.
bool SendSubscription(Channel& channel, std::span<const int16_t> symbolIndexes);

// Ok with `record` (for SetAccount) and `entry` (for the accounts list) filled, else the
// server's refusal or Error; every failure closes the channel.
Result RequestAccount(Channel& channel, core::AccountEntry& entry, core::AccountRecord& record);

// True if sent; the server answers nothing.
bool SendPing(Channel& channel);

// The news text (up to its first NUL), or nothing.
std::optional<std::string> RequestNewsBody(Channel& channel, int32_t newsId);

// The closed trades of a History tab period, or nothing.
std::optional<std::vector<core::TradeRecord>> RequestClosedTrades(Channel& channel, int32_t periodIndex,
                                                                  int32_t second = 0);

// Looks up a symbol's digits once the bars have arrived.
using DigitsLookup = std::function<int(const std::string& symbol)>;

// The bars that passed their checks, prices rounded to the symbol's digits, in the server's
// order; or nothing (a bad count or block also closes the channel).
std::optional<std::vector<core::Bar>> RequestHistory(Channel& channel, const std::string& symbol, int32_t period,
                                                     int32_t from, const DigitsLookup& digitsOf);

// True when the server answered Ok; false for any other answer or when sending or reading fails.
bool ChangePassword(Channel& channel, const std::string& newPassword);

}  // namespace fw::link
