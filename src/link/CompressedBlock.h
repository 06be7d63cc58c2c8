// The compressed block of the large replies: int32 U (decoded size), int32 P (packed size), then
// P bytes of LZSS. Readers for the client, a writer for the server.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "link/Channel.h"
#include "link/PacketBuffer.h"

namespace fw::link {

namespace block_layout {
inline constexpr size_t kUnpackedSize = 0;
inline constexpr size_t kPackedSize = 4;
inline constexpr size_t kData = 8;
}  // namespace block_layout

// Decodes one block into `buffer`, which has room for `limit` bytes. `size` receives U as soon as
// U has passed its check. Fails when U is outside 0..limit, P is negative or larger than any
// honest stream of U bytes, a read fails, or the data do not decode to exactly U bytes. The
// channel is left as it is; the caller decides whether to drop it.
bool ReadBlock(Channel& channel, uint8_t* buffer, int32_t limit, int32_t& size);

// As ReadBlock, into a new buffer of U bytes; P must also lie within 0..limit.
std::optional<std::vector<uint8_t>> ReadBlockNew(Channel& channel, int32_t limit);

// Appends a block holding `data` (server side).
void AddBlock(PacketBuffer& packet, const uint8_t* data, size_t size);

}  // namespace fw::link
