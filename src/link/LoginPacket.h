// The 27-byte login packet: command 00, then the time bits, account, client build and key proof
// scrambled as one 24-byte block, then two zero bytes scrambled as a block of their own.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

#include "link/SessionCipher.h"

namespace fw::link {

namespace login_layout {
inline constexpr size_t kCommand = 0;   // 00, never scrambled
inline constexpr size_t kTime = 1;      // low 12 bits of the time, 16-bit little-endian
inline constexpr size_t kAccount = 3;   // int32
inline constexpr size_t kBuild = 7;     // int16, the client build
inline constexpr size_t kKeyProof = 9;  // 16 bytes
inline constexpr size_t kTail = 25;     // 00 00
inline constexpr size_t kSize = 27;
inline constexpr size_t kFirstBlock = 24;  // bytes 1..24
inline constexpr size_t kSecondBlock = 2;  // bytes 25..26
}  // namespace login_layout

using LoginPacket = std::array<uint8_t, login_layout::kSize>;

// The packet as it goes on the wire (both blocks scrambled).
LoginPacket BuildLoginPacket(int32_t account, const SessionCipher::Key& key, std::time_t now);

// A received login packet with its blocks unscrambled (for the server side and for checks).
struct LoginFields {
  uint8_t command = 0;
  uint16_t timeBits = 0;
  int32_t account = 0;
  int16_t build = 0;
  SessionCipher::Key keyProof{};
  uint8_t tail[2] = {};
};
LoginFields ReadLoginPacket(const LoginPacket& packet);

}  // namespace fw::link
