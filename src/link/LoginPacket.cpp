/*
 * Builds the fixed-size login packet and takes it apart again. Both functions must treat the same
 * two byte ranges as separate blocks: the builder fills each field before scrambling, the reader
 * unscrambles before reading.
 */
#include "link/LoginPacket.h"

#include <cstring>

#include "core/Le.h"
#include "core/Scramble.h"
#include "core/ServerSettings.h"

namespace fw::link {

using namespace login_layout;

LoginPacket BuildLoginPacket(int32_t account, const SessionCipher::Key& key, std::time_t now) {
  LoginPacket p{};
  p[kCommand] = 0;
  // Only 12 bits survive: a time of 0x12345678 is stored as 0x0678.
  core::PutU16(&p[kTime], uint16_t(uint64_t(now) & 0x0FFF));
  core::PutI32(&p[kAccount], account);
  core::PutI16(&p[kBuild], int16_t(core::kClientBuild));
  SessionCipher::Key proof = SessionCipher::KeyProof(key);
  std::memcpy(&p[kKeyProof], proof.data(), proof.size());
  p[kTail] = 0;
  p[kTail + 1] = 0;
  core::ScrambleBlock(&p[kTime], long(kFirstBlock));
  core::ScrambleBlock(&p[kTail], long(kSecondBlock));
  return p;
}

LoginFields ReadLoginPacket(const LoginPacket& packet) {
  // Unscrambling works in place, so a copy keeps the caller's packet as received.
  LoginPacket p = packet;
  core::UnscrambleBlock(&p[kTime], long(kFirstBlock));
  core::UnscrambleBlock(&p[kTail], long(kSecondBlock));
  LoginFields f;
  f.command = p[kCommand];
  f.timeBits = core::GetU16(&p[kTime]);
  f.account = core::GetI32(&p[kAccount]);
  f.build = core::GetI16(&p[kBuild]);
  std::memcpy(f.keyProof.data(), &p[kKeyProof], f.keyProof.size());
  f.tail[0] = p[kTail];
  f.tail[1] = p[kTail + 1];
  return f;
}

}  // namespace fw::link
