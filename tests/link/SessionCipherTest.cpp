// The session cipher: known bytes, both directions, stream continuity and the key proof.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/SessionCipher.h"

namespace fw::link {
namespace {

// A key whose bytes are easy to follow: 01 12 23 ... EF 00.
SessionCipher::Key SteppedKey() {
  SessionCipher::Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = uint8_t(i * 0x11 + 1);
  return k;
}

// "ABCDEFGHIJKLMNOPQRST" through the send step with SteppedKey(), worked out by hand from the
// rule out = p ^ (previous plaintext + K[position]); the last four bytes wrap around the key.
const std::vector<uint8_t> kPlain = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                                     'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T'};
const std::vector<uint8_t> kCipher = {0x40, 0x11, 0x26, 0x33, 0xCC, 0xDD, 0xEA, 0xF7, 0x98, 0xA9,
                                      0xBE, 0x4B, 0x54, 0x65, 0x72, 0x1F, 0x00, 0x31, 0x26, 0xD3};

TEST(SessionCipher, SendStepMatchesKnownBytes) {
  SessionCipher c;
  c.SetKey(SteppedKey());
  std::vector<uint8_t> b = kPlain;
  c.SendStep(b.data(), b.size());
  EXPECT_EQ(b, kCipher);
  EXPECT_EQ(c.sendChain(), 'T');
  EXPECT_EQ(c.sendPosition(), 20 % 16);
}

TEST(SessionCipher, ReceiveStepMatchesKnownBytes) {
  SessionCipher c;
  c.SetKey(SteppedKey());
  std::vector<uint8_t> b = kCipher;
  c.ReceiveStep(b.data(), b.size());
  EXPECT_EQ(b, kPlain);
  EXPECT_EQ(c.receiveChain(), 'T');
  EXPECT_EQ(c.receivePosition(), 20u);  // counts on; only its low 4 bits pick the key byte
}

// Consecutive calls form one stream in each direction, whatever the split.
TEST(SessionCipher, CallsFormOneStream) {
  const std::vector<std::vector<size_t>> splits = {{20}, {1, 19}, {7, 0, 13}, {16, 4}, {3, 3, 3, 11}};
  for (const auto& split : splits) {
    SessionCipher sender, receiver;
    sender.SetKey(SteppedKey());
    receiver.SetKey(SteppedKey());
    std::vector<uint8_t> b = kPlain;
    size_t at = 0;
    for (size_t n : split) {
      sender.SendStep(b.data() + at, n);
      at += n;
    }
    EXPECT_EQ(b, kCipher) << "split starting " << split[0];
    at = 0;
    for (auto it = split.rbegin(); it != split.rend(); ++it) {
      receiver.ReceiveStep(b.data() + at, *it);
      at += *it;
    }
    EXPECT_EQ(b, kPlain) << "split starting " << split[0];
  }
}

TEST(SessionCipher, DirectionsAreIndependentAndResetClearsBoth) {
  SessionCipher c;
  c.SetKey(SteppedKey());
  std::vector<uint8_t> out = kPlain;
  c.SendStep(out.data(), 5);
  EXPECT_EQ(c.receiveChain(), 0);
  EXPECT_EQ(c.receivePosition(), 0u);
  std::vector<uint8_t> in = kCipher;
  c.ReceiveStep(in.data(), 3);
  EXPECT_EQ(c.sendChain(), 'E');
  EXPECT_EQ(c.sendPosition(), 5);
  c.Reset();
  EXPECT_EQ(c.sendChain(), 0);
  EXPECT_EQ(c.sendPosition(), 0);
  EXPECT_EQ(c.receiveChain(), 0);
  EXPECT_EQ(c.receivePosition(), 0u);
  EXPECT_EQ(c.key(), SteppedKey());
}

// A skipped byte is never resynchronised: everything after it comes out wrong.
TEST(SessionCipher, LostByteSpoilsTheRest) {
  SessionCipher receiver;
  receiver.SetKey(SteppedKey());
  std::vector<uint8_t> b(kCipher.begin() + 1, kCipher.end());
  receiver.ReceiveStep(b.data(), b.size());
  EXPECT_NE(b, std::vector<uint8_t>(kPlain.begin() + 1, kPlain.end()));
}

TEST(SessionCipher, KeyIsMd5OfPassword) {
  // RFC 1321 test suite: MD5("abc").
  const SessionCipher::Key expected = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                       0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(SessionCipher::KeyOf("abc"), expected);
}

TEST(SessionCipher, KeyProofStartsWithZeroAndChainsKeyBytes) {
  for (const char* password : {"secret", "a", "0123456789abcdefghij", "\xff\xfe"}) {
    const SessionCipher::Key k = SessionCipher::KeyOf(password);
    const SessionCipher::Key proof = SessionCipher::KeyProof(k);
    EXPECT_EQ(proof[0], 0) << password;  // K[0] ^ (0 + K[0])
    for (size_t i = 1; i < 16; ++i) {
      EXPECT_EQ(proof[i], uint8_t(k[i] ^ uint8_t(k[i - 1] + k[i]))) << password << " " << i;
    }
  }
}

}  // namespace
}  // namespace fw::link
