// LZSS: known streams written from the decoder's definition, a literal ring-buffer decoder as an
// oracle for the fast one, and the encoder read back by both.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Bar.h"
#include "link/Lzss.h"
#include "support/RandomWalk.h"

namespace fw::link {
namespace {

using Bytes = std::vector<uint8_t>;

// The decoder exactly as the algorithm reads: a 4096-byte ring, spaces in 0..4077, r from 4078.
long RingDecode(const Bytes& in, Bytes& out, size_t capacity) {
  // The braces zero the array and the loop below fills up to 4077, so 4078..4095 hold 0 until
  // written; a reference that reads them early must give zeros, not spaces.
  std::array<uint8_t, 4096> ring{};
  for (size_t i = 0; i < 4078; ++i) ring[i] = ' ';
  size_t r = 4078, i = 0;
  out.clear();
  while (true) {
    if (i >= in.size()) return long(out.size());
    unsigned flags = in[i++];
    for (int bit = 0; bit < 8; ++bit) {
      if (flags & (1u << bit)) {
        // Input end is tested before capacity here and in the reference branch, so a stream that
        // stops just as the output fills returns its size, not -1.
        if (i >= in.size()) return long(out.size());
        if (out.size() == capacity) return -1;
        uint8_t c = in[i++];
        out.push_back(c);
        ring[r] = c;
        r = (r + 1) % 4096;
      } else {
        // A reference needs two bytes. When one is left it is dropped and the bytes decoded so far
        // still count as a result.
        if (i + 1 >= in.size()) return long(out.size());
        // The high nibble of the second byte tops up the position, the low nibble holds the length
        // less 3. FE F2 gives 254 + 256 * 15 = 4094 and length 2 + 3 = 5; the longest is 15 + 3 =
        // 18.
        size_t p = in[i] + 256 * (in[i + 1] >> 4), length = (in[i + 1] & 0x0F) + 3;
        i += 2;
        for (size_t k = 0; k < length; ++k) {
          if (out.size() == capacity) return -1;
          // Copying byte by byte, with each byte stored before the next is read, lets a reference
          // read its own output. After one 'x' at 4078, EE F1 reads 4078..4081 and repeats it four
          // times.
          uint8_t c = ring[(p + k) % 4096];
          out.push_back(c);
          ring[r] = c;
          r = (r + 1) % 4096;
        }
      }
    }
  }
}

// Runs the decoder under test in a buffer prefilled with 0xCC, so a byte it counts but does not
// write shows up in the comparison. On -1 the buffer keeps its full capacity and its contents mean
// nothing.
long FastDecode(const Bytes& in, Bytes& out, size_t capacity) {
  out.assign(capacity, 0xCC);
  long n = LzssDecode(in.data(), in.size(), out.data(), capacity);
  if (n >= 0) out.resize(size_t(n));
  return n;
}

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Case {
  const char* name;
  Bytes in;
  size_t capacity;
  long result;  // bytes out, or -1
  Bytes out;
};

TEST(LzssDecode, KnownStreams) {
  const Case cases[] = {
      {"flag FF, eight literals", {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 64, 8, Str("abcdefgh")},
      {"reference to position 0, length 3, at the start", {0x00, 0x00, 0x00}, 64, 3, Str("   ")},
      {"longest reference (length 18) into the spaces", {0x00, 0x10, 0x0F}, 64, 18, Str(std::string(18, ' '))},
      {"ring tail not yet written reads as 0", {0x00, 0xEE, 0xF0}, 64, 3, Bytes(3, 0)},
      // 18 literals fill 4078..4095; position 4094 (FE F-) then runs past 4095 to 0, 1, 2, which
      // the same reference has just written.
      {"reference wrapping past 4095 onto its own output",
       {0xFF, 'A', 'B', 'C', 'D', 'E', 'F',  'G', 'H', 0xFF, 'I', 'J',
        'K',  'L', 'M', 'N', 'O', 'P', 0x03, 'Q', 'R', 0xFE, 0xF2},
       64,
       23,
       Str("ABCDEFGHIJKLMNOPQRQRQRQ")},
      {"literal then a one-back reference repeats it", {0x01, 'x', 0xEE, 0xF1}, 64, 5, Str("xxxxx")},
      {"empty input", {}, 64, 0, {}},
      {"input ends after a flag byte", {0xFF}, 64, 0, {}},
      {"input ends inside the eight items", {0xFF, 'a', 'b', 'c'}, 64, 3, Str("abc")},
      {"incomplete reference is dropped", {0x01, 'a', 0x00}, 64, 1, Str("a")},
      {"output exactly fills the capacity", {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 8, 8, Str("abcdefgh")},
      {"a literal beyond the capacity fails", {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 7, -1, {}},
      {"a reference beyond the capacity fails", {0x00, 0x00, 0x00}, 2, -1, {}},
      {"nothing fits in no room", {0x01, 'a'}, 0, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes fast, ring;
    EXPECT_EQ(FastDecode(c.in, fast, c.capacity), c.result);
    EXPECT_EQ(RingDecode(c.in, ring, c.capacity), c.result);
    // After a failure the two buffers differ by design: one is still capacity bytes long, the
    // other holds what was decoded before the overflow.
    if (c.result >= 0) {
      EXPECT_EQ(fast, c.out);
      EXPECT_EQ(ring, c.out);
    }
  }
}

// Random streams of every shape (literal runs, short and long distances, references into the
// prefilled ring and across the 4096 wrap) decode alike in both decoders.
TEST(LzssDecode, AgreesWithTheRingDecoderOnRandomStreams) {
  // The fixed seed gives the same streams on each run, so a round number in a failure message is
  // enough to reproduce it.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    Bytes in;
    // Items come in whole groups of eight, so the count rounds up: 9 items make two flag bytes and
    // 16 items.
    size_t items = 1 + rng() % 3000;
    for (size_t i = 0; i < items; i += 8) {
      // At least a quarter of the groups, on average, are all literals, which gives long literal
      // runs that purely random flags would rarely make.
      uint8_t flags = uint8_t(rng() % 4 == 0 ? 0xFF : rng());
      in.push_back(flags);
      for (int bit = 0; bit < 8; ++bit) {
        if (flags & (1 << bit)) {
          in.push_back(uint8_t(rng()));
        } else {
          in.push_back(uint8_t(rng()));
          in.push_back(uint8_t(rng()));
        }
      }
    }
    // The shortest group is 9 bytes, so taking off up to 2 cannot underflow the size.
    if (round % 5 == 0) in.resize(in.size() - rng() % 3);  // cut inside an item
    // 3000 items of at most 18 bytes give 54000, so 80000 has room for any stream here; the
    // smaller random capacity in every seventh round exercises the -1 result.
    size_t capacity = round % 7 == 0 ? rng() % 20000 : 80000;
    Bytes fast, ring;
    long expected = RingDecode(in, ring, capacity);
    ASSERT_EQ(FastDecode(in, fast, capacity), expected) << "round " << round;
    if (expected >= 0) {
      ASSERT_EQ(fast, ring) << "round " << round;
    }
  }
}

// Price bars as a history file holds them, one a minute.
Bytes Bars(size_t count) {
  Bytes out;
  const auto bars = fw::test::RandomWalk(int(count), {.seed = 7, .start = 1.2345, .firstTime = 1600000000});
  for (const core::Bar& b : bars) {
    // Bars are serialised back to back with no gaps, so similar fields recur at a fixed distance
    // of kSize bytes.
    uint8_t bytes[core::bar_layout::kSize];
    core::WriteBar(bytes, b);
    out.insert(out.end(), bytes, bytes + sizeof bytes);
  }
  return out;
}

TEST(LzssEncode, DecodesBackInBothDecoders) {
  std::mt19937 rng(99);
  Bytes noise(20000);
  for (auto& b : noise) b = uint8_t(rng());
  std::string text;
  // The number is the text's length modulo 97 (0, then 46, then 93), which breaks up long matches.
  // 50000 bytes also pass the 4096-byte ring about twelve times.
  while (text.size() < 50000)
    text += "The quick brown fox jumps over the lazy dog " + std::to_string(text.size() % 97) + "\n";
  struct Input {
    const char* name;
    Bytes data;
  };
  const Input inputs[] = {
      {"empty", {}},
      {"one byte", {'x'}},
      {"leading spaces reuse the prefilled ring", Str(std::string(40, ' ') + "abc")},
      {"one long run", Bytes(10000, 'z')},
      {"price bars", Bars(2000)},
      {"text", Str(text)},
      {"noise", noise},
  };
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    Bytes packed = LzssEncode(input.data.data(), input.data.size());
    EXPECT_LE(packed.size(), LzssBound(input.data.size()));
    Bytes fast, ring;
    // The capacity is exactly the original size, so a single surplus byte turns the result into
    // -1.
    ASSERT_EQ(FastDecode(packed, fast, input.data.size()), long(input.data.size()));
    EXPECT_EQ(fast, input.data);
    // The second decoder shares no code with the library, so a mistake made alike in LzssEncode
    // and LzssDecode would still show.
    ASSERT_EQ(RingDecode(packed, ring, input.data.size()), long(input.data.size()));
    EXPECT_EQ(ring, input.data);
  }
}

TEST(LzssEncode, CompressesRepetitiveInput) {
  Bytes run(10000, 'z');
  // The limit of 1250 is close to the best possible: one literal and 556 references need 1 + 1112
  // bytes plus 70 flag bytes, 1183 in all.
  EXPECT_LT(LzssEncode(run.data(), run.size()).size(), run.size() / 8);
  Bytes bars = Bars(2000);
  EXPECT_LT(LzssEncode(bars.data(), bars.size()).size(), bars.size() * 3 / 4);
  // Spaces at the start are references into the prefilled ring: 18 spaces, one reference.
  Bytes spaces(18, ' ');
  // A flag byte and a two-byte reference. 18 is the longest reference, so a 19th space would need
  // another item.
  EXPECT_EQ(LzssEncode(spaces.data(), spaces.size()).size(), 3u);
}

}  // namespace
}  // namespace fw::link
