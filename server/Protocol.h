// The server's side of the session exchanges: how long each request is, and the plaintext of
// each reply and push (the connection adds the session cipher).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AccountDb.h"
#include "Market.h"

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

// 02 with a digest: 1 when it matches the table, else 0 and the table as a block.
std::vector<uint8_t> SymbolsReply(const Market& market, const uint8_t* digest);
// 02 after the symbols: int16 count and the indexes; unknown indexes are left out.
std::vector<size_t> ParseSubscription(const Market& market, const uint8_t* body);
std::vector<uint8_t> AccountReply(const Account& account);
// 13: balance, credit, margin and the open trades (none yet: count 0 and no block).
std::vector<uint8_t> AccountPush(const Account& account);
// 02 push: the full quotes of the subscribed symbols.
std::vector<uint8_t> QuotesPush(const Market& market, const std::vector<size_t>& subscription);
// 12 pushes for the ticks of subscribed symbols, at most 255 records each; empty when none.
std::vector<uint8_t> TicksPush(const Market& market, const std::vector<MarketTick>& ticks,
                               const std::vector<size_t>& subscription);
// 23: int32 N and a block of N wire bars; N 0 and no block when nothing matches.
std::vector<uint8_t> HistoryReply(const Market& market, const uint8_t* body);
std::vector<uint8_t> EmptyCountReply();

struct Registration {
  std::string name, group, country, city, state, zip, address, phone, email, company;
  int32_t build = 0;
  int32_t leverage = 0;
  double deposit = 0;
  bool Valid() const;
};
// From the unscrambled 432-byte record.
Registration ParseRegistration(const uint8_t* record);
// "number password" in 16 bytes, scrambled.
std::vector<uint8_t> RegistrationAnswer(int32_t number, const std::string& password);

}  // namespace fw::server
