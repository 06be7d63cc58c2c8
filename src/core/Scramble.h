// The fixed-table XOR chain that hides the login packet, the demo registration exchange and the
// settings files. The table is part of those formats: its values never change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fw::core {

inline constexpr std::array<uint32_t, 16> ScrambleTable = {0x5A, 0xC3, 0x17, 0x8E, 0x21, 0xF4, 0x69, 0xB0,
                                                           0x3D, 0x92, 0x4C, 0xE7, 0x08, 0x7B, 0xD5, 0xA6};

// Both carry the previous scrambled byte as the chain; a length of 0 or less does nothing.
void ScrambleBlock(uint8_t* block, long length);
void UnscrambleBlock(uint8_t* block, long length);

}  // namespace fw::core
