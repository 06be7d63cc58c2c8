// Test helpers for the wire codecs: a byte builder for fixtures written from the layout tables,
// an all-literal LZSS block (an encoding independent of the library's encoder), a journal tap.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Bar.h"
#include "core/Journal.h"
#include "core/Records.h"
#include "core/Le.h"
#include "support/TempDir.h"

namespace fw::test {

struct WireBytes {
  std::vector<uint8_t> b;

  WireBytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  WireBytes& i16(int16_t v) {
    uint8_t t[2];
    core::PutI16(t, v);
    return raw(t, 2);
  }
  WireBytes& i32(int32_t v) {
    uint8_t t[4];
    core::PutI32(t, v);
    return raw(t, 4);
  }
  WireBytes& f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    uint8_t t[4];
    core::PutU32(t, bits);
    return raw(t, 4);
  }
  WireBytes& f64(double v) {
    uint8_t t[8];
    core::PutF64(t, v);
    return raw(t, 8);
  }
  WireBytes& text(const std::string& s, size_t field) {
    std::vector<uint8_t> t(field, 0);
    std::memcpy(t.data(), s.data(), std::min(s.size(), field));
    return raw(t.data(), field);
  }
  WireBytes& raw(const uint8_t* p, size_t n) {
    b.insert(b.end(), p, p + n);
    return *this;
  }
  WireBytes& raw(const std::vector<uint8_t>& v) { return raw(v.data(), v.size()); }
  WireBytes& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  // A compressed block whose stream is all literals: a flag byte FF before every eight bytes.
  WireBytes& literalBlock(const std::vector<uint8_t>& data) { return literalBlockSized(data, int32_t(data.size())); }
  WireBytes& literalBlockSized(const std::vector<uint8_t>& data, int32_t declared) {
    std::vector<uint8_t> stream = LiteralStream(data);
    i32(declared);
    i32(int32_t(stream.size()));
    return raw(stream);
  }

  static std::vector<uint8_t> LiteralStream(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < data.size(); ++i) {
      if (i % 8 == 0) out.push_back(data.size() - i >= 8 ? 0xFF : uint8_t((1u << (data.size() - i)) - 1));
      out.push_back(data[i]);
    }
    return out;
  }
};

// Collects every journal line (level and text) while alive; the journal file goes to a
// temporary install folder.
class JournalLines {
 public:
  JournalLines() {
    core::Journal::Instance().SetTap([this](int level, const std::string& text) {
      lines.push_back(text);
      levels.push_back(level);
    });
  }
  ~JournalLines() {
    core::Journal::Instance().SetTap(nullptr);
    core::CloseJournalFile();
  }
  std::vector<std::string> lines;
  std::vector<int> levels;

 private:
  TempInstall install_;
};

}  // namespace fw::test

namespace fw::core {
inline void PrintTo(const TickRecord& t, std::ostream* os) {
  *os << "{index " << t.symbolIndex << ", time " << t.time << ", " << t.bid << "/" << t.ask << "}";
}
inline void PrintTo(const QuoteRecord& q, std::ostream* os) {
  *os << "{index " << q.symbolIndex << ", time " << q.time << ", " << q.bid << "/" << q.ask << " h " << q.high << " l "
      << q.low << "}";
}
inline void PrintTo(const Bar& b, std::ostream* os) {
  *os << "{" << b.time << " o " << b.open << " l " << b.low << " h " << b.high << " c " << b.close << " v " << b.volume
      << "}";
}
inline void PrintTo(const TradeRecord& t, std::ostream* os) {
  *os << "{ticket " << t.Ticket() << " " << t.Symbol() << " type " << t.Type() << " volume " << t.Volume() << "}";
}
inline void PrintTo(const AccountRecord& a, std::ostream* os) {
  *os << "{login " << a.Login() << " demo " << a.Demo() << " '" << a.Name() << "' balance " << a.Balance() << " credit "
      << a.Credit() << " margin " << a.Margin() << "}";
}
}  // namespace fw::core
