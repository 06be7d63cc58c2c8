// The server's half of the protocol after login: the one parser of client requests, fields bounded
// and checked, into a value of its own. The demo server's event loop parses its buffered bytes with
// it; ReadClientRequest drives the same parser from a channel. Pure functions, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "link/Channel.h"
#include "link/TradeRequests.h"

namespace fw::link {

struct SymbolsRequest {
  std::array<uint8_t, 16> digest{};
  bool operator==(const SymbolsRequest&) const = default;
};
struct SubscriptionRequest {
  std::vector<int16_t> symbolIndexes;
  bool operator==(const SubscriptionRequest&) const = default;
};
struct AccountRequest {
  bool operator==(const AccountRequest&) const = default;
};
struct PingRequest {
  bool operator==(const PingRequest&) const = default;
};
struct NewsBodyRequest {
  int32_t newsId = 0;
  bool operator==(const NewsBodyRequest&) const = default;
};
struct ClosedTradesRequest {
  int32_t periodIndex = 0;
  int32_t second = 0;
  bool operator==(const ClosedTradesRequest&) const = default;
};
struct HistoryRequest {
  std::string symbol;  // at most 8 characters
  int32_t period = 0;
  int32_t from = 0;
  bool operator==(const HistoryRequest&) const = default;
};
struct PricesRequest {
  std::string symbol;
  int32_t volume = 0;
  bool operator==(const PricesRequest&) const = default;
};
struct OpenOrderRequest {
  OrderRequest order;
  bool checksumValid = false;  // against the channel's account
  bool operator==(const OpenOrderRequest&) const = default;
};
struct DeleteOrderRequest {
  int32_t ticket = 0;
  bool operator==(const DeleteOrderRequest&) const = default;
};
struct ModifyOrderRequest {
  int32_t ticket = 0;
  double price = 0, stopLoss = 0, takeProfit = 0;
  bool operator==(const ModifyOrderRequest&) const = default;
};
struct CloseOrderRequest {
  int32_t ticket = 0;
  double price = 0;
  int32_t volume = 0;
  bool operator==(const CloseOrderRequest&) const = default;
};
struct CloseByRequest {
  int32_t ticket = 0;
  int32_t opposite = 0;
  bool operator==(const CloseByRequest&) const = default;
};
struct ChangePasswordRequest {
  std::string newPassword;  // at most 16 characters
  bool operator==(const ChangePasswordRequest&) const = default;
};

// Our extension: the trailing distance of a position in points; 0 ends the trail.
struct TrailingStopRequest {
  int32_t ticket = 0;
  int32_t points = 0;
  bool operator==(const TrailingStopRequest&) const = default;
};
// Our extension: the account's trailing stops; no fields.
struct ListTrailingStopsRequest {
  bool operator==(const ListTrailingStopsRequest&) const = default;
};

// Lengths of the request bodies after the message byte; the open order's is its record's less
// that byte, the subscription's is its count's two bytes and two bytes per symbol index.
namespace request_size {
inline constexpr size_t kSymbols = 16;
inline constexpr size_t kSubscriptionCount = 2;
inline constexpr size_t kNewsBody = 4;
inline constexpr size_t kClosedTrades = 8;
inline constexpr size_t kHistory = 16;
inline constexpr size_t kRequestPrices = 12;
inline constexpr size_t kDeleteOrder = 4;
inline constexpr size_t kModifyOrder = 28;
inline constexpr size_t kCloseOrder = 16;
inline constexpr size_t kCloseBy = 8;
inline constexpr size_t kChangePassword = 16;
inline constexpr size_t kTrailingStop = 8;
}  // namespace request_size

using ClientRequest = std::variant<SymbolsRequest, SubscriptionRequest, AccountRequest, PingRequest, NewsBodyRequest,
                                   ClosedTradesRequest, HistoryRequest, PricesRequest, OpenOrderRequest,
                                   DeleteOrderRequest, ModifyOrderRequest, CloseOrderRequest, CloseByRequest,
                                   ChangePasswordRequest, TrailingStopRequest, ListTrailingStopsRequest>;

struct RequestParse {
  enum class Status {
    Incomplete,  // more bytes are needed: `needed` counts the request's bytes known so far
    Invalid,     // an unknown message byte or a count out of range: the stream cannot go on
    Request,     // `request` holds it, taken from the first `consumed` bytes
  };
  Status status = Status::Incomplete;
  uint8_t message = 0;  // the first byte, once there is one
  size_t consumed = 0;
  size_t needed = 1;
  std::optional<ClientRequest> request;
};

// Parses the request at the start of `bytes`. 02 is the symbols request while `symbolsExpected`
// (the first 02 after login) and the subscription after that. An open order's checksum is judged
// against `account`.
RequestParse ParseClientRequest(std::span<const uint8_t> bytes, bool symbolsExpected, int32_t account);

// Reads one request: its message byte (put into `message` when given), then its fields. 02 is
// the symbols request while `symbolsExpected` (the first 02 after login) and the subscription
// after that. Reads no byte beyond the request. Nothing when a read fails or the parser refuses.
std::optional<ClientRequest> ReadClientRequest(Channel& channel, bool symbolsExpected, uint8_t* message = nullptr);

// The fields of a request whose message byte was read already.
std::optional<ClientRequest> ReadRequestFields(Channel& channel, uint8_t message, bool symbolsExpected);

}  // namespace fw::link
