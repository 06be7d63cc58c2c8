// The six trade requests, sent by the trade workers over a connection of their own, with their
// answers and the trade journal lines. Runs on the worker thread that owns the channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Records.h"
#include "link/Channel.h"

namespace fw::link {

// The order packet, 46 bytes; the message byte is its first byte.
class OrderRequest : public core::ByteRecord<46> {
 public:
  static constexpr size_t kMessage = 0;
  static constexpr size_t kReserved = 1;  // int32, 0 in every new order
  static constexpr size_t kSymbol = 5;    // char[8]; byte 12 always goes out as NUL
  static constexpr size_t kVolume = 13;
  static constexpr size_t kType = 17;   // signed byte
  static constexpr size_t kPrice = 18;  // 0 asks for the market price
  static constexpr size_t kStopLoss = 26;
  static constexpr size_t kTakeProfit = 34;
  static constexpr size_t kChecksum = 42;

  using ByteRecord::ByteRecord;
  std::string Symbol() const { return Text(kSymbol, 8); }
  int32_t Volume() const { return I32(kVolume); }
  int Type() const { return int8_t(bytes_[kType]); }
  double Price() const { return F64(kPrice); }
  double StopLoss() const { return F64(kStopLoss); }
  double TakeProfit() const { return F64(kTakeProfit); }
  int32_t Checksum() const { return I32(kChecksum); }

  void SetSymbol(std::string_view symbol) { SetText(kSymbol, 8, symbol); }
  void SetVolume(int32_t volume) { SetI32(kVolume, volume); }
  void SetType(int type) { bytes_[kType] = uint8_t(int8_t(type)); }
  void SetPrice(double v) { SetF64(kPrice, v); }
  void SetStopLoss(double v) { SetF64(kStopLoss, v); }
  void SetTakeProfit(double v) { SetF64(kTakeProfit, v); }
};

// The account number plus bytes 1 to 41 as unsigned values, modulo 2^32.
int32_t OrderChecksum(const OrderRequest& request, int32_t account);

// Sets the message byte, the symbol's terminating NUL and the checksum, as OpenOrder sends it.
void CompleteOrderRequest(OrderRequest& request, int32_t account);

// A pair of prices: the answer to RequestPrices, and the requote of OpenOrder and CloseOrder.
struct Requote {
  static constexpr size_t kSize = 16;
  double bid = 0;
  double ask = 0;
  bool operator==(const Requote&) const = default;
};

// Each returns Ok on success, Error when the packet cannot be sent or the answer cannot be read,
// otherwise the server's answer; Requote comes with `requote` filled.
Result RequestPrices(Channel& channel, const std::string& symbol, int32_t volume, Requote& prices);
// `request` is completed in place; what goes out is a copy, so the caller's buffer stays plain.
Result OpenOrder(Channel& channel, OrderRequest* request, Requote* requote);
Result DeleteOrder(Channel& channel, int32_t ticket);
Result ModifyOrder(Channel& channel, int32_t ticket, double price, double stopLoss, double takeProfit);
Result CloseOrder(Channel& channel, int32_t ticket, double price, int32_t volume, Requote* requote);
Result CloseBy(Channel& channel, int32_t ticket, int32_t opposite);

// Our extensions, 50 and 51. Each returns the server's code, or, when no result byte came:
// kTrailingUnknown, the peer ended the stream in order where the answer should be (a server that
// does not know the request ends the connection), or kTrailingBroken, the connection broke
// otherwise (reset, time-out, abort; the channel's LastEnd says which), which proves nothing.
inline constexpr int kTrailingUnknown = -1;
inline constexpr int kTrailingBroken = -2;
inline constexpr int32_t kMaxTrailingPoints = 100000;
// Sets (points > 0) or ends (0) a position's trailing stop on the server.
int SetTrailingStop(Channel& channel, int32_t ticket, int32_t points);

// The answer to 51, after its result byte 0; after any other result byte nothing follows.
namespace trail_list_layout {
inline constexpr size_t kCount = 0;    // int32, 0..kMaxListedTrails
inline constexpr size_t kEntries = 4;  // count entries of kEntrySize
inline constexpr size_t kEntrySize = 8;
inline constexpr size_t kTicket = 0;  // int32, in an entry
inline constexpr size_t kPoints = 4;  // int32, 1..kMaxTrailingPoints
}  // namespace trail_list_layout

struct ListedTrail {
  int32_t ticket = 0;
  int32_t points = 0;
  bool operator==(const ListedTrail&) const = default;
};
// The account's trailing stops into `out` (emptied first). A count beyond the bound or an entry
// out of range is refused (Error, the channel closed) before anything is sized by it; so is a
// list that breaks off after its result byte, since that server knows the request.
int ListTrailingStops(Channel& channel, std::vector<ListedTrail>& out);

}  // namespace fw::link
