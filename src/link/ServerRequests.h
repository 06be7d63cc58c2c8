// The server's half of the protocol after login: reading each client request, fields bounded and
// checked, into a value of its own. Used by the demo server; one channel per connection thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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

using ClientRequest =
    std::variant<SymbolsRequest, SubscriptionRequest, AccountRequest, PingRequest, NewsBodyRequest,
                 ClosedTradesRequest, HistoryRequest, PricesRequest, OpenOrderRequest, DeleteOrderRequest,
                 ModifyOrderRequest, CloseOrderRequest, CloseByRequest, ChangePasswordRequest>;

// Reads one request: its message byte (put into `message` when given), then its fields. 02 is
// the symbols request while `symbolsExpected` (the first 02 after login) and the subscription
// after that. Nothing when a read fails, the byte is unknown or a count is out of range.
std::optional<ClientRequest> ReadClientRequest(Channel& channel, bool symbolsExpected, uint8_t* message = nullptr);

// The fields of a request whose message byte was read already.
std::optional<ClientRequest> ReadRequestFields(Channel& channel, uint8_t message, bool symbolsExpected);

}  // namespace fw::link
