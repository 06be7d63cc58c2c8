#include "link/Lzss.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace fw::link {
namespace {

constexpr size_t kRingMask = kLzssRingSize - 1;

// What ring position `index` held before anything was written there: the output index i lives
// at ring position (4078 + i) mod 4096, so negative indexes name the prefilled ring.
inline uint8_t InitialRing(long index) {
  size_t position = size_t(long(kLzssRingStart) + index) & kRingMask;
  return position < kLzssRingStart ? uint8_t(' ') : uint8_t(0);
}

// Copies one reference of `length` bytes from `distance` bytes back; n is the output so far.
inline void CopyReference(uint8_t* out, size_t n, size_t distance, size_t length) {
  uint8_t* dst = out + n;
  if (distance <= n) {
    const uint8_t* src = dst - distance;
    if (distance >= length) {
      std::memcpy(dst, src, length);
    } else {
      for (size_t k = 0; k < length; ++k) dst[k] = src[k];  // overlapping: repeats a pattern
    }
    return;
  }
  for (size_t k = 0; k < length; ++k) {
    long index = long(n + k) - long(distance);
    dst[k] = index >= 0 ? out[index] : InitialRing(index);
  }
}

}  // namespace

// The ring is never kept: output byte i is what the ring holds at (4078 + i) mod 4096 until it
// is overwritten 4096 bytes later, so a reference is a copy from `distance` bytes back in `out`.
long LzssDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity) {
  const uint8_t* ip = in;
  const uint8_t* const end = in + inSize;
  size_t n = 0;
  // Eight items take at most 17 input bytes and give at most 144 output bytes. With 8 bytes more
  // input at hand, a group runs without a bound check per item and copies each run of literals
  // as one 8-byte move.
  constexpr size_t kGroupIn = 17 + 8, kGroupOut = 8 * kLzssMaxMatch;
  while (size_t(end - ip) >= kGroupIn && capacity - n >= kGroupOut) {
    unsigned flags = *ip++;
    int items = 8;
    while (items > 0) {
      // The literals before the next reference, possibly none: moved without a branch on it.
      int run = std::countr_one(flags);  // bits above the group's are 0, so run <= items
      std::memcpy(out + n, ip, 8);
      ip += run;
      n += size_t(run);
      flags >>= run;
      items -= run;
      if (items == 0) break;
      size_t position = ip[0] | (size_t(ip[1] & 0xF0) << 4);
      size_t length = size_t(ip[1] & 0x0F) + kLzssThreshold + 1;
      ip += 2;
      size_t distance = (((kLzssRingStart + n) - position - 1) & kRingMask) + 1;  // 1..4096
      if (distance >= kLzssMaxMatch && distance <= n) {
        // One fixed-size copy; the bytes past `length` are rewritten by what follows.
        std::memcpy(out + n, out + n - distance, kLzssMaxMatch);
      } else {
        CopyReference(out, n, distance, length);
      }
      n += length;
      flags >>= 1;
      --items;
    }
  }
  // The tail: every item checked against the input's end and the capacity.
  while (ip < end) {
    unsigned flags = *ip++;
    for (int item = 0; item < 8; ++item, flags >>= 1) {
      if (flags & 1) {
        if (ip == end) return long(n);
        if (n == capacity) return -1;
        out[n++] = *ip++;
        continue;
      }
      if (end - ip < 2) return long(n);
      size_t position = ip[0] | (size_t(ip[1] & 0xF0) << 4);
      size_t length = size_t(ip[1] & 0x0F) + kLzssThreshold + 1;
      ip += 2;
      if (length > capacity - n) return -1;
      size_t distance = ((kLzssRingStart + n) - position) & kRingMask;
      if (distance == 0) distance = kLzssRingSize;
      CopyReference(out, n, distance, length);
      n += length;
    }
  }
  return long(n);
}

std::vector<uint8_t> LzssEncode(const uint8_t* in, size_t size) {
  // The window: the prefilled spaces, then the input, so that window position i sits at ring
  // position i mod 4096 exactly as the decoder sees it.
  std::vector<uint8_t> window(kLzssRingStart + size, ' ');
  if (size) std::memcpy(window.data() + kLzssRingStart, in, size);
  const size_t total = window.size();
  constexpr size_t kMaxDistance = kLzssRingStart;
  constexpr int kChainLimit = 96;
  constexpr size_t kHashBits = 14;

  std::vector<int32_t> head(size_t(1) << kHashBits, -1);
  std::array<int32_t, kLzssRingSize> previous{};
  auto hash = [&](size_t i) {
    uint32_t v = uint32_t(window[i]) | (uint32_t(window[i + 1]) << 8) | (uint32_t(window[i + 2]) << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](size_t i) {
    if (i + 2 >= total) return;
    uint32_t h = hash(i);
    previous[i & kRingMask] = head[h];
    head[h] = int32_t(i);
  };
  // Only the last few prefilled positions matter: the spaces before them repeat themselves.
  for (size_t i = kLzssRingStart - kLzssMaxMatch; i < kLzssRingStart; ++i) insert(i);

  std::vector<uint8_t> out;
  out.reserve(LzssBound(size));
  size_t flagAt = 0;
  int item = 8;
  size_t cur = kLzssRingStart;
  while (cur < total) {
    if (item == 8) {
      flagAt = out.size();
      out.push_back(0);
      item = 0;
    }
    size_t room = std::min(kLzssMaxMatch, total - cur);
    size_t bestLength = 0, bestFrom = 0;
    if (room > kLzssThreshold) {
      int32_t candidate = head[hash(cur)];
      for (int steps = kChainLimit; candidate >= 0 && steps > 0; --steps) {
        size_t from = size_t(candidate);
        if (cur - from > kMaxDistance) break;
        size_t length = 0;
        while (length < room && window[from + length] == window[cur + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestFrom = from;
          if (length == room) break;
        }
        candidate = previous[from & kRingMask];
      }
    }
    if (bestLength > kLzssThreshold) {
      size_t position = bestFrom & kRingMask;
      out.push_back(uint8_t(position));
      out.push_back(uint8_t(((position >> 4) & 0xF0) | (bestLength - kLzssThreshold - 1)));
      for (size_t k = 0; k < bestLength; ++k) insert(cur + k);
      cur += bestLength;
    } else {
      out[flagAt] |= uint8_t(1u << item);
      out.push_back(window[cur]);
      insert(cur);
      ++cur;
    }
    ++item;
  }
  return out;
}

}  // namespace fw::link
