// ReadBlock and ReadBlockNew over arbitrary bytes; the first two bytes pick the limit.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/CompressedBlock.h"
#include "link/MemoryChannel.h"

// Each reader gets its own channel over the same bytes, and an abort marks a reader that reports
// or returns more than the limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // High byte first: bytes 1 and 2 give 258, and the limit stays within 0 to 65535.
  int32_t limit = int32_t(data[0]) << 8 | data[1];
  {
    fw::link::MemoryChannel channel(data + 2, size - 2);
    std::vector<uint8_t> buffer(static_cast<size_t>(limit));
    int32_t reported = -1;
    if (fw::link::ReadBlock(channel, buffer.data(), limit, reported) && (reported < 0 || reported > limit))
      std::abort();
  }
  {
    fw::link::MemoryChannel channel(data + 2, size - 2);
    auto block = fw::link::ReadBlockNew(channel, limit);
    if (block && block->size() > size_t(limit)) std::abort();
  }
  return 0;
}
