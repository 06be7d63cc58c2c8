// LzssDecode on arbitrary streams and capacities, and the encoder read back on arbitrary input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/Lzss.h"

// Aborts when the decoder reports more than its capacity, the encoder exceeds its bound, or a
// round trip changes the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t capacity = size_t(data[0]) << 8 | data[1];
  std::vector<uint8_t> out(capacity);
  long n = fw::link::LzssDecode(data + 2, size - 2, out.data(), capacity);
  if (n > long(capacity)) std::abort();

  std::vector<uint8_t> packed = fw::link::LzssEncode(data, size);
  if (packed.size() > fw::link::LzssBound(size)) std::abort();
  std::vector<uint8_t> back(size);
  // The output has exactly the size of the input, so the decoder gets no spare room.
  if (fw::link::LzssDecode(packed.data(), packed.size(), back.data(), size) != long(size)) std::abort();
  if (std::memcmp(back.data(), data, size) != 0) std::abort();
  return 0;
}
