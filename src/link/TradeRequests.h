// The six trade requests, sent by the trade workers over a connection of their own, with their
// answers and the trade journal lines. Runs on the worker thread that owns the channel.
#pragma once

#include <cstdint>
#include <string>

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

// Our extension: sets (points > 0) or ends (0) a position's trailing stop on the server. The
// server's code, or kTrailingUnknown when the connection ended instead of an answer: a server that
// does not know the request ends it.
inline constexpr int kTrailingUnknown = -1;
inline constexpr int32_t kMaxTrailingPoints = 100000;
int SetTrailingStop(Channel& channel, int32_t ticket, int32_t points);

}  // namespace fw::link
