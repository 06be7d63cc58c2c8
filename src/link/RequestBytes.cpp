/*
 * Turns a typed client request into its wire bytes and sends them. RequestBytes visits the variant
 * with Encoder, which appends the message byte and then the fields in wire order to one
 * PacketBuffer; Send passes that buffer to the channel in a single call. The order of the Add
 * calls is the message layout.
 */
#include "link/RequestBytes.h"

#include "link/MessageBytes.h"

namespace fw::link {
namespace {

struct Encoder {
  PacketBuffer& p;

  void operator()(const SymbolsRequest& r) {
    p.AddByte(msg::kSymbols);
    p.Add(r.digest.data(), long(r.digest.size()));
  }
  void operator()(const SubscriptionRequest& r) {
    p.AddByte(msg::kSubscription);
    // The count precedes the indexes and must fit an int16, which Send checks before encoding. Two
    // symbols make 7 bytes: the message byte, 02 00, and two bytes for each index.
    p.AddInt16(int16_t(r.symbolIndexes.size()));
    for (int16_t index : r.symbolIndexes) p.AddInt16(index);
  }
  void operator()(const AccountRequest&) { p.AddByte(msg::kAccount); }
  void operator()(const PingRequest&) { p.AddByte(msg::kPing); }
  void operator()(const NewsBodyRequest& r) {
    p.AddByte(msg::kNewsBody);
    p.AddInt32(r.newsId);
  }
  void operator()(const ClosedTradesRequest& r) {
    p.AddByte(msg::kClosedTrades);
    p.AddInt32(r.periodIndex);
    p.AddInt32(r.second);
  }
  void operator()(const HistoryRequest& r) {
    p.AddByte(msg::kHistory);
    // The field is always 8 bytes, keeping at most 7 characters, so the integers after it stay at
    // fixed offsets.
    p.AddText(r.symbol.c_str(), 8);
    p.AddInt32(r.period);
    p.AddInt32(r.from);
  }
  void operator()(const PricesRequest& r) {
    p.AddByte(msg::kRequestPrices);
    p.AddText(r.symbol.c_str(), 8);
    p.AddInt32(r.volume);
  }
  // The order record goes out exactly as it stands, with no message byte added in front.
  void operator()(const OpenOrderRequest& r) { p.Add(r.order.bytes().data(), long(OrderRequest::kSize)); }
  void operator()(const DeleteOrderRequest& r) {
    p.AddByte(msg::kDeleteOrder);
    p.AddInt32(r.ticket);
  }
  void operator()(const ModifyOrderRequest& r) {
    p.AddByte(msg::kModifyOrder);
    p.AddInt32(r.ticket);
    p.AddDouble(r.price);
    p.AddDouble(r.stopLoss);
    p.AddDouble(r.takeProfit);
  }
  void operator()(const CloseOrderRequest& r) {
    p.AddByte(msg::kCloseOrder);
    p.AddInt32(r.ticket);
    p.AddDouble(r.price);
    p.AddInt32(r.volume);
  }
  void operator()(const CloseByRequest& r) {
    p.AddByte(msg::kCloseBy);
    p.AddInt32(r.ticket);
    p.AddInt32(r.opposite);
  }
  void operator()(const ChangePasswordRequest& r) {
    p.AddByte(msg::kChangePassword);
    p.AddText(r.newPassword.c_str(), 16);
  }
  void operator()(const TrailingStopRequest& r) {
    p.AddByte(msg::kTrailingStop);
    p.AddInt32(r.ticket);
    p.AddInt32(r.points);
  }
  void operator()(const ListTrailingStopsRequest&) { p.AddByte(msg::kListTrailingStops); }
};

}  // namespace

PacketBuffer RequestBytes(const ClientRequest& request) {
  PacketBuffer packet{int(OrderRequest::kSize)};
  std::visit(Encoder{packet}, request);
  return packet;
}

bool Send(Channel& channel, const ClientRequest& request) {
  // Beyond 32767 the cast to int16 would turn the count negative, so such a list is refused before
  // anything is sent.
  if (const auto* s = std::get_if<SubscriptionRequest>(&request); s && s->symbolIndexes.size() > size_t(INT16_MAX))
    return false;
  const PacketBuffer packet = RequestBytes(request);
  return channel.Send(packet.Data(), packet.Length());
}

}  // namespace fw::link
