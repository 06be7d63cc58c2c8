// The fixed-layout records that travel between the wire and the stores. Records the server
// sends whole (symbols, trades, account, news) are kept as their byte images, so that bytes the
// terminal does not interpret survive unchanged; the accessors read and write named offsets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Le.h"

namespace fw::core {

// A record kept as its own little-endian byte image of N bytes.
template <size_t N>
class ByteRecord {
 public:
  static constexpr size_t kSize = N;
  using Image = std::array<uint8_t, N>;

  ByteRecord() = default;
  // Copies exactly N bytes, so p must point to at least that many; the record keeps no link to the
  // buffer afterwards.
  explicit ByteRecord(const uint8_t* p) { std::memcpy(bytes_.data(), p, N); }

  const Image& bytes() const { return bytes_; }
  // Gives direct write access to the whole image, including bytes that have no accessor.
  Image& bytes() { return bytes_; }
  void WriteTo(uint8_t* p) const { std::memcpy(p, bytes_.data(), N); }
  // Compares the images byte by byte, so uninterpreted bytes count too, and a stored 0.0 differs
  // from -0.0.
  bool operator==(const ByteRecord&) const = default;

  // None of these accessors checks the offset: off plus the field's width must stay within N.
  // Alignment does not matter, since Le.h assembles each value from single bytes.
  int32_t I32(size_t off) const { return GetI32(&bytes_[off]); }
  int16_t I16(size_t off) const { return GetI16(&bytes_[off]); }
  double F64(size_t off) const { return GetF64(&bytes_[off]); }
  std::string Text(size_t off, size_t field) const { return GetText(&bytes_[off], field); }
  void SetI32(size_t off, int32_t v) { PutI32(&bytes_[off], v); }
  void SetI16(size_t off, int16_t v) { PutI16(&bytes_[off], v); }
  void SetF64(size_t off, double v) { PutF64(&bytes_[off], v); }
  // Writing keeps one byte for the NUL, while Text accepts a field filled to its full width. A
  // 12-byte field can therefore be read as 12 characters but is written with at most 11, and a
  // longer string is cut.
  void SetText(size_t off, size_t field, std::string_view s) { PutText(&bytes_[off], field, s); }

 protected:
  // Zero-filled, so a default-constructed record reads as empty texts and zero numbers.
  Image bytes_{};
};

// One symbol of the server's table (672 bytes).
class SymbolRecord : public ByteRecord<672> {
 public:
  static constexpr size_t kName = 0;  // char[12]
  static constexpr size_t kProfitMode = 96;
  static constexpr size_t kInvertedQuotes = 104;
  static constexpr size_t kTradeAllowed = 112;
  static constexpr size_t kExecutionMode = 120;
  static constexpr size_t kSymbolIndex = 124;
  static constexpr size_t kDigits = 152;
  static constexpr size_t kContractSize = 160;
  static constexpr size_t kTickValue = 232;
  static constexpr size_t kTickSize = 248;
  // The table takes 7 x 48 = 336 bytes and ends at 624, inside the 672-byte record.
  static constexpr size_t kSessions = 288;  // 7 x 48 bytes, Sunday first
  static constexpr size_t kSessionSize = 48;

  using ByteRecord::ByteRecord;
  std::string Name() const { return Text(kName, 12); }
  int32_t ProfitMode() const { return I32(kProfitMode); }
  int32_t InvertedQuotes() const { return I32(kInvertedQuotes); }
  int32_t TradeAllowed() const { return I32(kTradeAllowed); }
  int32_t ExecutionMode() const { return I32(kExecutionMode); }
  int32_t SymbolIndex() const { return I32(kSymbolIndex); }
  int32_t Digits() const { return I32(kDigits); }
  double ContractSize() const { return F64(kContractSize); }
  double TickValue() const { return F64(kTickValue); }
  double TickSize() const { return F64(kTickSize); }
  // Minutes after 00:00 server time; the end is exclusive.
  int32_t SessionStart(int weekday) const { return I32(kSessions + size_t(weekday) * kSessionSize); }
  // Only the first 8 bytes of each 48-byte day entry are read here: the start, then the end 4
  // bytes later. For Wednesday, weekday 3, the entry begins at 288 + 3 x 48 = 432, so the end is
  // at 436. weekday must be 0 to 6, as nothing checks it.
  int32_t SessionEnd(int weekday) const { return I32(kSessions + size_t(weekday) * kSessionSize + 4); }
};

// One open position, pending order or closed trade (136 bytes).
class TradeRecord : public ByteRecord<136> {
 public:
  static constexpr size_t kTicket = 0;
  // Narrower than the 12-byte name in SymbolRecord: a symbol here gives at most 8 characters, so a
  // longer name cannot match it by plain comparison.
  static constexpr size_t kSymbol = 8;   // char[8]
  // Digits and type share one four-byte span, so each needs the 16-bit accessor; I32 at 16 would
  // mix the type into the upper half.
  static constexpr size_t kDigits = 16;  // int16
  static constexpr size_t kType = 18;    // int16
  static constexpr size_t kVolume = 20;
  static constexpr size_t kOpenTime = 24;
  static constexpr size_t kOpenPrice = 32;
  static constexpr size_t kCloseTime = 40;
  static constexpr size_t kClosePrice = 48;
  static constexpr size_t kStopLoss = 56;
  static constexpr size_t kTakeProfit = 64;
  static constexpr size_t kCommission = 72;
  // Commission ends at 80, so bytes 80 to 87 have no name here; they still travel with the image.
  static constexpr size_t kSwap = 88;
  static constexpr size_t kProfit = 96;
  // The last field: 104 + 32 = 136, the full record size.
  static constexpr size_t kComment = 104;  // char[32]

  using ByteRecord::ByteRecord;
  int32_t Ticket() const { return I32(kTicket); }
  std::string Symbol() const { return Text(kSymbol, 8); }
  int16_t Digits() const { return I16(kDigits); }
  int16_t Type() const { return I16(kType); }
  int32_t Volume() const { return I32(kVolume); }
  int32_t OpenTime() const { return I32(kOpenTime); }
  double OpenPrice() const { return F64(kOpenPrice); }
  int32_t CloseTime() const { return I32(kCloseTime); }
  double ClosePrice() const { return F64(kClosePrice); }
  double StopLoss() const { return F64(kStopLoss); }
  double TakeProfit() const { return F64(kTakeProfit); }
  double Commission() const { return F64(kCommission); }
  double Swap() const { return F64(kSwap); }
  double Profit() const { return F64(kProfit); }
  std::string Comment() const { return Text(kComment, 32); }
};

// The account's values (201 bytes; fields from 193 on are unaligned).
class AccountRecord : public ByteRecord<201> {
 public:
  static constexpr size_t kLogin = 0;
  static constexpr size_t kDemo = 4;
  static constexpr size_t kName = 8;     // char[64]
  static constexpr size_t kSecond = 72;  // char[64]
  static constexpr size_t kBalance = 136;
  static constexpr size_t kEquity = 144;
  static constexpr size_t kCredit = 152;
  static constexpr size_t kMargin = 160;
  static constexpr size_t kFreeMargin = 168;
  static constexpr size_t kFloating = 176;
  static constexpr size_t kFreeMarginMode = 184;
  static constexpr size_t kMarginCallLevel = 188;
  // A single byte with the next field right behind it at 193, so it is read and written through
  // bytes_ directly; SetI32 here would overwrite three bytes of that neighbour.
  static constexpr size_t kMarginCallMode = 192;  // byte
  static constexpr size_t kWord193 = 193;
  // Four bytes from here reach 201, exactly the end of the record.
  static constexpr size_t kWord197 = 197;

  using ByteRecord::ByteRecord;
  int32_t Login() const { return I32(kLogin); }
  int32_t Demo() const { return I32(kDemo); }
  std::string Name() const { return Text(kName, 64); }
  std::string Second() const { return Text(kSecond, 64); }
  double Balance() const { return F64(kBalance); }
  double Equity() const { return F64(kEquity); }
  double Credit() const { return F64(kCredit); }
  double Margin() const { return F64(kMargin); }
  double FreeMargin() const { return F64(kFreeMargin); }
  double Floating() const { return F64(kFloating); }
  int32_t FreeMarginMode() const { return I32(kFreeMarginMode); }
  int32_t MarginCallLevel() const { return I32(kMarginCallLevel); }
  uint8_t MarginCallMode() const { return bytes_[kMarginCallMode]; }
  void SetMarginCallMode(uint8_t v) { bytes_[kMarginCallMode] = v; }
};

// One news headline (548 bytes).
class NewsRecord : public ByteRecord<548> {
 public:
  static constexpr size_t kTimeText = 0;  // char[20]
  static constexpr size_t kSubject = 20;  // char[256]
  // The subject ends at 20 + 256 = 276; the bytes from there to 539 have no accessor but are kept
  // and written back unchanged.
  static constexpr size_t kSequence = 540;
  static constexpr size_t kNewsId = 544;

  using ByteRecord::ByteRecord;
  std::string TimeText() const { return Text(kTimeText, 20); }
  std::string Subject() const { return Text(kSubject, 256); }
  int32_t Sequence() const { return I32(kSequence); }
  int32_t NewsId() const { return I32(kNewsId); }
};

// A tick as received (14 bytes): symbol index, time, bid, ask.
struct TickRecord {
  // The packed size, 2 + 4 + 4 + 4. Use it rather than sizeof for buffers and strides, because the
  // compiler normally pads the struct after the 16-bit index.
  static constexpr size_t kSize = 14;
  int16_t symbolIndex = 0;
  int32_t time = 0;
  float bid = 0;
  float ask = 0;
  // Compares floats by value, unlike ByteRecord: a tick with a NaN price is not equal even to
  // itself.
  bool operator==(const TickRecord&) const = default;
};

// A full quote as received (22 bytes).
struct QuoteRecord {
  // The 14 bytes of a tick plus two more 4-byte floats, high and low.
  static constexpr size_t kSize = 22;
  int16_t symbolIndex = 0;
  int32_t time = 0;
  float bid = 0;
  float ask = 0;
  float high = 0;
  float low = 0;
  bool operator==(const QuoteRecord&) const = default;
};

// Copies the bit pattern with memcpy, since reading an integer through a float pointer would be
// undefined behaviour.
inline float GetF32(const uint8_t* p) {
  uint32_t bits = GetU32(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
inline void PutF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(p, bits);
}

// The braces fill the members in declaration order, so reordering TickRecord's fields would
// silently swap values. p must have 14 readable bytes.
inline TickRecord ReadTickRecord(const uint8_t* p) { return {GetI16(p), GetI32(p + 2), GetF32(p + 6), GetF32(p + 10)}; }
inline void WriteTickRecord(uint8_t* p, const TickRecord& t) {
  PutI16(p, t.symbolIndex);
  PutI32(p + 2, t.time);
  PutF32(p + 6, t.bid);
  PutF32(p + 10, t.ask);
}
// The first 14 bytes are laid out as in a tick; high and low follow at 14 and 18. Any change of
// offset has to be made in WriteQuoteRecord as well.
inline QuoteRecord ReadQuoteRecord(const uint8_t* p) {
  return {GetI16(p), GetI32(p + 2), GetF32(p + 6), GetF32(p + 10), GetF32(p + 14), GetF32(p + 18)};
}
inline void WriteQuoteRecord(uint8_t* p, const QuoteRecord& q) {
  PutI16(p, q.symbolIndex);
  PutI32(p + 2, q.time);
  PutF32(p + 6, q.bid);
  PutF32(p + 10, q.ask);
  PutF32(p + 14, q.high);
  PutF32(p + 18, q.low);
}

// One price change handed to the bar series and the trade table.
struct PriceUpdate {
  // Prices are doubles here but floats in the tick and quote records. A float 1.1 widens to about
  // 1.1000000238, so it equals a double 1.1 only after rounding, and the comparison below is
  // exact.
  int32_t time = 0;
  std::string symbol;  // at most 11 characters
  double bid = 0;
  double ask = 0;
  bool operator==(const PriceUpdate&) const = default;
};

}  // namespace fw::core
