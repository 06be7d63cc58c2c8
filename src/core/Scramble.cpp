/*
 * XORs each byte with the previous scrambled byte plus a table entry; the inverse saves its input
 * byte first, because the next step chains on it.
 */
#include "core/Scramble.h"

namespace fw::core {

void ScrambleBlock(uint8_t* block, long length) {
  uint8_t chain = 0;
  for (long i = 0; i < length; ++i) {
    uint8_t out = block[i] ^ uint8_t(chain + ScrambleTable[size_t(i) % 16]);
    block[i] = out;
    chain = out;
  }
}

void UnscrambleBlock(uint8_t* block, long length) {
  uint8_t chain = 0;
  for (long i = 0; i < length; ++i) {
    uint8_t in = block[i];
    block[i] = in ^ uint8_t(chain + ScrambleTable[size_t(i) % 16]);
    chain = in;
  }
}

}  // namespace fw::core
