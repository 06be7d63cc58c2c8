// LZSS in its classic form: a 4096-byte ring prefilled with spaces, matches of 3 to 18 bytes,
// flag bytes least significant bit first (1 = literal). The server's large replies use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw::link {

inline constexpr size_t kLzssRingSize = 4096;
inline constexpr size_t kLzssMaxMatch = 18;
inline constexpr size_t kLzssThreshold = 2;  // matches this long or shorter go out as literals
inline constexpr size_t kLzssRingStart = kLzssRingSize - kLzssMaxMatch;  // 4078

// Decodes until the input runs out (an incomplete reference at the end is dropped). Returns the
// number of bytes written to `out`, or -1 when the stream would write more than `capacity`.
long LzssDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity);

// Encodes so that LzssDecode gives the input back; references never reach into the part of the
// ring that is not prefilled with spaces, so any decoder of the classic scheme reads it.
std::vector<uint8_t> LzssEncode(const uint8_t* in, size_t size);

// The most bytes an encoded stream of `size` input bytes can take: every item a literal, one
// flag byte per eight items. Larger packed sizes cannot be honest.
inline constexpr size_t LzssBound(size_t size) { return size + size / 8 + 16; }

}  // namespace fw::link
