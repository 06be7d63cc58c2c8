/*
 * Recognises one client request at the start of a byte stream and decodes it into a struct of its
 * own. ParseClientRequest derives the length from the message byte, or for a subscription from its
 * count, reports how many bytes it needs, and calls Decode only when the whole body is there.
 * ReadThroughParser drives it from a channel, growing a buffer to just that length and parsing
 * again from the start. Since the parser asks in small steps, no byte of the next request is taken
 * from the channel.
 */
#include "link/ServerRequests.h"

#include <algorithm>

#include "core/Le.h"
#include "link/MessageBytes.h"

namespace fw::link {
namespace {

// Bytes after the message byte of every request of a fixed length; nothing for a message a
// client never sends after login. The subscription is the one request whose length varies.
std::optional<size_t> FixedBodySize(uint8_t message, bool symbolsExpected) {
  switch (message) {
    case msg::kSymbols:
      // After the first symbols request this byte means a subscription, which ParseClientRequest
      // sizes itself before it would come here.
      if (symbolsExpected) return request_size::kSymbols;
      return std::nullopt;
    case msg::kAccount:
    case msg::kPing:
    case msg::kListTrailingStops: return 0;
    case msg::kNewsBody: return request_size::kNewsBody;
    case msg::kClosedTrades: return request_size::kClosedTrades;
    case msg::kHistory: return request_size::kHistory;
    case msg::kRequestPrices: return request_size::kRequestPrices;
    // The order record includes the message byte at offset 0, which is not part of the body.
    case msg::kOpenOrder: return OrderRequest::kSize - 1;
    case msg::kDeleteOrder: return request_size::kDeleteOrder;
    case msg::kModifyOrder: return request_size::kModifyOrder;
    case msg::kCloseOrder: return request_size::kCloseOrder;
    case msg::kCloseBy: return request_size::kCloseBy;
    case msg::kChangePassword: return request_size::kChangePassword;
    case msg::kTrailingStop: return request_size::kTrailingStop;
    default: return std::nullopt;
  }
}

// `b` holds the whole body of a request whose length has been checked.
ClientRequest Decode(uint8_t message, bool symbolsExpected, const uint8_t* b, int32_t account) {
  using core::GetF64;
  using core::GetI32;
  switch (message) {
    case msg::kSymbols: {
      if (!symbolsExpected) {
        SubscriptionRequest r;
        // The parser has already refused a negative count, which would become a huge size here.
        // Index i lies at 2 + 2 * i, so the third is at byte 6.
        r.symbolIndexes.resize(size_t(core::GetI16(b)));
        for (size_t i = 0; i < r.symbolIndexes.size(); ++i) r.symbolIndexes[i] = core::GetI16(b + 2 + i * 2);
        return r;
      }
      SymbolsRequest r;
      std::copy_n(b, r.digest.size(), r.digest.begin());
      return r;
    }
    case msg::kAccount: return AccountRequest{};
    case msg::kPing: return PingRequest{};
    case msg::kNewsBody: return NewsBodyRequest{GetI32(b)};
    case msg::kClosedTrades: return ClosedTradesRequest{GetI32(b), GetI32(b + 4)};
    case msg::kHistory: return HistoryRequest{core::GetText(b, 8), GetI32(b + 8), GetI32(b + 12)};
    case msg::kRequestPrices: return PricesRequest{core::GetText(b, 8), GetI32(b + 8)};
    case msg::kOpenOrder: {
      OpenOrderRequest r;
      auto& bytes = r.order.bytes();
      // The message byte is put back so that the record is complete, just as the client built it.
      bytes[0] = message;
      std::copy_n(b, OrderRequest::kSize - 1, bytes.begin() + 1);
      // A wrong checksum does not make the request invalid: it is returned with the flag false and
      // the caller decides how to answer.
      r.checksumValid = r.order.Checksum() == OrderChecksum(r.order, account);
      return r;
    }
    case msg::kDeleteOrder: return DeleteOrderRequest{GetI32(b)};
    case msg::kModifyOrder: return ModifyOrderRequest{GetI32(b), GetF64(b + 4), GetF64(b + 12), GetF64(b + 20)};
    case msg::kCloseOrder: return CloseOrderRequest{GetI32(b), GetF64(b + 4), GetI32(b + 12)};
    case msg::kCloseBy: return CloseByRequest{GetI32(b), GetI32(b + 4)};
    case msg::kTrailingStop: return TrailingStopRequest{GetI32(b), GetI32(b + 4)};
    case msg::kListTrailingStops: return ListTrailingStopsRequest{};
    // A message added to FixedBodySize needs its own case above, or its body would be read here as
    // a 16-byte password.
    default:  // msg::kChangePassword: FixedBodySize knows no other
      return ChangePasswordRequest{core::GetText(b, 16)};
  }
}

// Reads from the channel exactly as far as the parser asks, starting with the bytes already in
// `bytes`, until it has a request or refuses.
std::optional<ClientRequest> ReadThroughParser(Channel& channel, std::vector<uint8_t> bytes, bool symbolsExpected,
                                               uint8_t* message) {
  for (;;) {
    RequestParse parsed = ParseClientRequest(bytes, symbolsExpected, channel.Account());
    if (parsed.status == RequestParse::Status::Request) return std::move(parsed.request);
    if (parsed.status == RequestParse::Status::Invalid) return std::nullopt;
    size_t have = bytes.size();
    // An incomplete parse always needs more than it was given, so the loop advances; only the new
    // tail is read. A subscription to five symbols grows the buffer to 1, 3 and then 13 bytes.
    bytes.resize(parsed.needed);
    if (!channel.Receive(bytes.data() + have, long(parsed.needed - have))) return std::nullopt;
    // Set as soon as the first byte arrives, so the caller knows the message even when the request
    // is refused or cut off later.
    if (have == 0 && message) *message = bytes[0];
  }
}

}  // namespace

RequestParse ParseClientRequest(std::span<const uint8_t> bytes, bool symbolsExpected, int32_t account) {
  RequestParse out;
  // The defaults already say incomplete with one byte needed, which asks for the message byte.
  if (bytes.empty()) return out;
  out.message = bytes[0];
  std::span<const uint8_t> body = bytes.subspan(1);
  size_t size = 0;
  if (out.message == msg::kSubscription && !symbolsExpected) {
    if (body.size() < request_size::kSubscriptionCount) {
      out.needed = 1 + request_size::kSubscriptionCount;
      return out;
    }
    int count = core::GetI16(body.data());
    // Judged once the two count bytes are in, so a bad count is refused without waiting for any
    // index. A count of 0 is accepted and gives an empty list.
    if (count < 0 || count > kMaxSubscription) {
      out.status = RequestParse::Status::Invalid;
      return out;
    }
    size = request_size::kSubscriptionCount + 2 * size_t(count);
  } else if (auto fixed = FixedBodySize(out.message, symbolsExpected)) {
    size = *fixed;
  } else {
    out.status = RequestParse::Status::Invalid;
    return out;
  }
  if (body.size() < size) {
    out.needed = 1 + size;
    return out;
  }
  out.status = RequestParse::Status::Request;
  // Bytes after the request are left alone; a buffering caller drops this many to reach the next
  // one, 1 for a ping or 13 for five symbols.
  out.consumed = 1 + size;
  out.needed = out.consumed;
  out.request = Decode(out.message, symbolsExpected, body.data(), account);
  return out;
}

std::optional<ClientRequest> ReadClientRequest(Channel& channel, bool symbolsExpected, uint8_t* message) {
  return ReadThroughParser(channel, {}, symbolsExpected, message);
}

std::optional<ClientRequest> ReadRequestFields(Channel& channel, uint8_t message, bool symbolsExpected) {
  // The buffer starts with the byte already read, so the parser continues as if it had asked for
  // it itself.
  return ReadThroughParser(channel, {message}, symbolsExpected, nullptr);
}

}  // namespace fw::link
