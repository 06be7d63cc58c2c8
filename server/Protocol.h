// The server's framing of the session stream: how many bytes each request takes, so that the
// event loop hands the shared request readers whole requests only; and the replies and pushes
// built from the server's own state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "AccountDb.h"
#include "Market.h"
#include "core/Records.h"

namespace fw::server {

inline constexpr size_t kRegistrationSize = 432;
inline constexpr int32_t kMaxSubscription = 4096;
inline constexpr size_t kMaxHistoryBars = 65536;

struct RequestNeed {
  bool invalid = false;   // unknown message or a count out of range: drop the connection
  bool complete = false;  // all `size` bytes after the message byte are there
  size_t size = 0;
};

// `body` holds the `available` bytes received after the message byte so far.
RequestNeed RequestSize(uint8_t message, bool symbolsDone, const uint8_t* body, size_t available);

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
