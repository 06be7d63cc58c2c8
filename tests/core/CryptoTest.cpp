// MD5 against the RFC 1321 test suite, and the fixed-table scramble.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/Md5.h"
#include "core/Scramble.h"

namespace fw::core {
namespace {

TEST(Md5, Rfc1321TestSuite) {
  // The seven messages and digests of RFC 1321, appendix A.5.
  struct Case {
    const char* message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Md5::Hex(Md5::Of(c.message)), c.digest) << '"' << c.message << '"';
}

// However the input is divided between Update calls, the digest must be the same. The splits sit
// around the 64-byte block and around 56, where the length field starts in the final block. Split
// 0 also covers an empty update.
TEST(Md5, IncrementalUpdatesMatchOneShot) {
  std::string text(1000, '\0');
  // The bytes count from 0 to 255 and start over, so the text contains zero bytes and must be
  // handled by length, not as a C string.
  std::iota(text.begin(), text.end(), 0);
  for (size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 999u}) {
    Md5 md5;
    md5.Update(reinterpret_cast<const uint8_t*>(text.data()), split);
    md5.Update(reinterpret_cast<const uint8_t*>(text.data()) + split, text.size() - split);
    EXPECT_EQ(md5.Final(), Md5::Of(text)) << "split at " << split;
  }
}

// With zero input only the table and the chain show in the output: the second byte is its table
// entry plus the first scrambled byte. The sums are cut to 8 bits, so 0x5A + 0xC3 = 0x11D is kept
// as 0x1D.
TEST(Scramble, TwoZeroBytesGiveTheTableChain) {
  uint8_t block[2] = {0, 0};
  ScrambleBlock(block, 2);
  EXPECT_EQ(block[0], uint8_t(ScrambleTable[0]));
  EXPECT_EQ(block[1], uint8_t(ScrambleTable[0] + ScrambleTable[1]));
}

TEST(Scramble, TableNeverChanges) {
  // Every stored server.ini and accounts.ini depends on these values.
  const std::array<uint32_t, 16> landed = {0x5A, 0xC3, 0x17, 0x8E, 0x21, 0xF4, 0x69, 0xB0,
                                           0x3D, 0x92, 0x4C, 0xE7, 0x08, 0x7B, 0xD5, 0xA6};
  EXPECT_EQ(ScrambleTable, landed);
}

TEST(Scramble, UnscrambleRestoresEveryLength) {
  // Lengths up to 40 pass the end of the 16-entry table twice, at 16 and at 32.
  for (int length = 0; length <= 40; ++length) {
    std::vector<uint8_t> original(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) original[size_t(i)] = uint8_t(i * 37 + 11);
    auto block = original;
    ScrambleBlock(block.data(), length);
    // An empty block cannot differ from its original, so the check starts at two bytes.
    if (length > 1) {
      EXPECT_NE(block, original);
    }
    UnscrambleBlock(block.data(), length);
    EXPECT_EQ(block, original) << "length " << length;
  }
}

TEST(Scramble, ChainCarriesThePreviousScrambledByte) {
  // A change in byte 0 changes every later scrambled byte; past byte 16 the table wraps.
  std::vector<uint8_t> a(20, 0x41), b = a;
  // Only byte 0 differs, so a difference at any later place can have come only through the chain.
  b[0] = 0x42;
  ScrambleBlock(a.data(), 20);
  ScrambleBlock(b.data(), 20);
  for (size_t i = 0; i < 20; ++i) EXPECT_NE(a[i], b[i]) << i;
  std::vector<uint8_t> z(17, 0);
  ScrambleBlock(z.data(), 17);
  // Index 16 is the seventeenth byte and uses table entry 0 again, while the chain runs on from
  // byte 15.
  EXPECT_EQ(z[16], uint8_t(z[15] + ScrambleTable[0]));
}

// The length is signed, so a negative value must be stopped before it is used as a count.
TEST(Scramble, NonPositiveLengthDoesNothing) {
  uint8_t block[3] = {1, 2, 3};
  ScrambleBlock(block, 0);
  ScrambleBlock(block, -5);
  UnscrambleBlock(block, -1);
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(block[2], 3);
}

}  // namespace
}  // namespace fw::core
