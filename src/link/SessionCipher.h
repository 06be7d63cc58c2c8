// The per-login stream cipher of a connection: keyed with the MD5 of the password, one XOR chain
// per direction, each carrying the previous plaintext byte. Not thread-safe: one owner.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fw::link {

class SessionCipher {
 public:
  using Key = std::array<uint8_t, 16>;

  // The session key of a password: MD5 of its bytes.
  static Key KeyOf(std::string_view password);

  void SetKey(const Key& key) { key_ = key; }
  const Key& key() const { return key_; }
  // Both directions back to chain 0, position 0 (done at every successful login).
  void Reset();

  // Scrambles outgoing bytes in place; consecutive calls form one stream.
  void SendStep(uint8_t* bytes, size_t length);
  // Unscrambles incoming bytes in place; consecutive calls form one stream.
  void ReceiveStep(uint8_t* bytes, size_t length);

  int32_t sendChain() const { return sendChain_; }
  int32_t sendPosition() const { return sendPosition_; }
  int32_t receiveChain() const { return receiveChain_; }
  uint32_t receivePosition() const { return receivePosition_; }

  // The key proof of the login packet: the key passed once through the send step from a fresh
  // state. Its first byte is always 0.
  static Key KeyProof(const Key& key);

 private:
  Key key_{};
  int32_t receiveChain_ = 0;
  uint32_t receivePosition_ = 0;  // only the low 4 bits select the key byte; wraps harmlessly
  int32_t sendChain_ = 0;
  int32_t sendPosition_ = 0;  // kept in 0..15
};

}  // namespace fw::link
