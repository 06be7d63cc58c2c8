// The replies and pushes the server builds from its own state (the market, the accounts).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AccountDb.h"
#include "Market.h"
#include "core/Records.h"

namespace fw::server {

core::AccountRecord MakeAccountRecord(const Account& account);

// The plaintext of the replies and pushes.
std::vector<uint8_t> SymbolsReply(const Market& market, const std::array<uint8_t, 16>& digest);
std::vector<uint8_t> AccountReply(const Account& account);
std::vector<uint8_t> QuotesPush(const Market& market, const std::vector<size_t>& subscription);
// 12 pushes for the ticks of subscribed symbols, at most 255 records each; empty when none.
std::vector<uint8_t> TicksPush(const std::vector<MarketTick>& ticks, const std::vector<size_t>& subscription);
std::vector<uint8_t> HistoryReply(const Market& market, const std::string& symbol, int32_t period, int32_t from);
// The same in two steps: the bars (on the market's thread), then the compressed reply (anywhere).
std::vector<core::Bar> HistoryBars(const Market& market, const std::string& symbol, int32_t period, int32_t from);
std::vector<uint8_t> HistoryReply(std::span<const core::Bar> bars);

}  // namespace fw::server
