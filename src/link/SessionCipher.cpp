/*
 * Scrambles and unscrambles with one formula: each byte is XORed with the sum of the chain and the
 * current key byte, and the plaintext becomes the next chain. Both ends must therefore process the
 * same bytes in the same order.
 */
#include "link/SessionCipher.h"

#include "core/Md5.h"

namespace fw::link {

SessionCipher::Key SessionCipher::KeyOf(std::string_view password) { return core::Md5::Of(password); }

void SessionCipher::Reset() {
  receiveChain_ = 0;
  receivePosition_ = 0;
  sendChain_ = 0;
  sendPosition_ = 0;
}

void SessionCipher::SendStep(uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // Saved before the overwrite: the next byte chains on the plaintext.
    uint8_t plain = bytes[i];
    bytes[i] = plain ^ uint8_t(sendChain_ + key_[size_t(sendPosition_)]);
    sendChain_ = plain;
    sendPosition_ = (sendPosition_ + 1) % 16;
  }
}

void SessionCipher::ReceiveStep(uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t plain = bytes[i] ^ uint8_t(receiveChain_ + key_[receivePosition_ % 16]);
    bytes[i] = plain;
    receiveChain_ = plain;
    ++receivePosition_;
  }
}

SessionCipher::Key SessionCipher::KeyProof(const Key& key) {
  SessionCipher fresh;
  fresh.SetKey(key);
  Key proof = key;
  fresh.SendStep(proof.data(), proof.size());
  return proof;
}

}  // namespace fw::link
