#include "link/ServerRequests.h"

#include "core/Le.h"
#include "link/MessageBytes.h"

namespace fw::link {
namespace {

template <size_t N>
bool ReadFields(Channel& channel, uint8_t (&b)[N]) {
  return channel.Receive(b, long(N)) != 0;
}

}  // namespace

std::optional<ClientRequest> ReadRequestFields(Channel& channel, uint8_t message, bool symbolsExpected) {
  using core::GetF64;
  using core::GetI32;
  switch (message) {
    case msg::kSymbols: {
      if (symbolsExpected) {
        SymbolsRequest r;
        if (!channel.Receive(r.digest.data(), long(r.digest.size()))) return std::nullopt;
        return r;
      }
      uint8_t countBytes[2];
      if (!ReadFields(channel, countBytes)) return std::nullopt;
      int count = core::GetI16(countBytes);
      if (count < 0 || count > kMaxSubscription) return std::nullopt;
      std::vector<uint8_t> data(size_t(count) * 2);
      if (count && !channel.Receive(data.data(), long(data.size()))) return std::nullopt;
      SubscriptionRequest r;
      r.symbolIndexes.resize(size_t(count));
      for (int i = 0; i < count; ++i) r.symbolIndexes[size_t(i)] = core::GetI16(&data[size_t(i) * 2]);
      return r;
    }
    case msg::kAccount:
      return AccountRequest{};
    case msg::kPing:
      return PingRequest{};
    case msg::kNewsBody: {
      uint8_t b[4];
      if (!ReadFields(channel, b)) return std::nullopt;
      return NewsBodyRequest{GetI32(b)};
    }
    case msg::kClosedTrades: {
      uint8_t b[8];
      if (!ReadFields(channel, b)) return std::nullopt;
      return ClosedTradesRequest{GetI32(b), GetI32(b + 4)};
    }
    case msg::kHistory: {
      uint8_t b[16];
      if (!ReadFields(channel, b)) return std::nullopt;
      return HistoryRequest{core::GetText(b, 8), GetI32(b + 8), GetI32(b + 12)};
    }
    case msg::kRequestPrices: {
      uint8_t b[12];
      if (!ReadFields(channel, b)) return std::nullopt;
      return PricesRequest{core::GetText(b, 8), GetI32(b + 8)};
    }
    case msg::kOpenOrder: {
      OpenOrderRequest r;
      auto& bytes = r.order.bytes();
      bytes[0] = message;
      if (!channel.Receive(bytes.data() + 1, long(OrderRequest::kSize - 1))) return std::nullopt;
      r.checksumValid = r.order.Checksum() == OrderChecksum(r.order, channel.Account());
      return r;
    }
    case msg::kDeleteOrder: {
      uint8_t b[4];
      if (!ReadFields(channel, b)) return std::nullopt;
      return DeleteOrderRequest{GetI32(b)};
    }
    case msg::kModifyOrder: {
      uint8_t b[28];
      if (!ReadFields(channel, b)) return std::nullopt;
      return ModifyOrderRequest{GetI32(b), GetF64(b + 4), GetF64(b + 12), GetF64(b + 20)};
    }
    case msg::kCloseOrder: {
      uint8_t b[16];
      if (!ReadFields(channel, b)) return std::nullopt;
      return CloseOrderRequest{GetI32(b), GetF64(b + 4), GetI32(b + 12)};
    }
    case msg::kCloseBy: {
      uint8_t b[8];
      if (!ReadFields(channel, b)) return std::nullopt;
      return CloseByRequest{GetI32(b), GetI32(b + 4)};
    }
    case msg::kChangePassword: {
      uint8_t b[16];
      if (!ReadFields(channel, b)) return std::nullopt;
      return ChangePasswordRequest{core::GetText(b, 16)};
    }
    default:
      return std::nullopt;
  }
}

std::optional<ClientRequest> ReadClientRequest(Channel& channel, bool symbolsExpected, uint8_t* message) {
  uint8_t byte = 0;
  if (!channel.Receive(&byte, 1)) return std::nullopt;
  if (message) *message = byte;
  return ReadRequestFields(channel, byte, symbolsExpected);
}

}  // namespace fw::link
