/*
 * Moves LZSS blocks over a channel. Both readers check each size as it arrives, before anything is
 * allocated or decoded, then share one step that reads and decodes the payload. The writer packs
 * first, because the packed size goes ahead of the data.
 */
#include "link/CompressedBlock.h"

#include "core/Le.h"
#include "link/Lzss.h"

namespace fw::link {
namespace {

bool ReadInt32(Channel& channel, int32_t& value) {
  uint8_t b[4];
  if (!channel.Receive(b, 4)) return false;
  value = core::GetI32(b);
  return true;
}

// Reads P bytes and decodes them into `out` (room for exactly U bytes).
bool ReadPacked(Channel& channel, int32_t packed, uint8_t* out, int32_t unpacked) {
  std::vector<uint8_t> data(static_cast<size_t>(packed));
  // With P = 0 nothing is read and decoding yields 0 bytes, which passes only when U is 0.
  if (packed > 0 && !channel.Receive(data.data(), packed)) return false;
  // The decoder returns -1 past the capacity and a short count when input runs out, so only
  // exactly U bytes match.
  return LzssDecode(data.data(), data.size(), out, size_t(unpacked)) == long(unpacked);
}

}  // namespace

bool ReadBlock(Channel& channel, uint8_t* buffer, int32_t limit, int32_t& size) {
  int32_t unpacked = 0, packed = 0;
  if (!ReadInt32(channel, unpacked) || unpacked < 0 || unpacked > limit) return false;
  size = unpacked;
  if (!ReadInt32(channel, packed) || packed < 0) return false;
  // Keeps an oversized P from reaching the allocation in ReadPacked.
  if (size_t(packed) > LzssBound(size_t(unpacked))) return false;
  return ReadPacked(channel, packed, buffer, unpacked);
}

std::optional<std::vector<uint8_t>> ReadBlockNew(Channel& channel, int32_t limit) {
  int32_t unpacked = 0, packed = 0;
  if (!ReadInt32(channel, unpacked) || unpacked < 0 || unpacked > limit) return std::nullopt;
  if (!ReadInt32(channel, packed) || packed < 0 || packed > limit) return std::nullopt;
  std::vector<uint8_t> out(static_cast<size_t>(unpacked));
  if (!ReadPacked(channel, packed, out.data(), unpacked)) return std::nullopt;
  return out;
}

void AddBlock(PacketBuffer& packet, const uint8_t* data, size_t size) {
  std::vector<uint8_t> packed = LzssEncode(data, size);
  packet.AddInt32(int32_t(size));
  packet.AddInt32(int32_t(packed.size()));
  packet.Add(packed.data(), long(packed.size()));
}

}  // namespace fw::link
