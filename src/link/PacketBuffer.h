// A growable byte buffer in which one request is assembled before it is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw::link {

class PacketBuffer {
 public:
  explicit PacketBuffer(int capacity = 32) { data_.reserve(size_t(capacity > 0 ? capacity : 0)); }

  void AddByte(uint8_t b) { data_.push_back(b); }
  // A null source or a length of 0 or less adds nothing.
  void Add(const void* bytes, long length) {
    if (!bytes || length <= 0) return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    data_.insert(data_.end(), p, p + length);
  }
  void AddInt16(int16_t v) { AddLe(uint32_t(uint16_t(v)), 2); }
  void AddInt32(int32_t v) { AddLe(uint32_t(v), 4); }
  void AddDouble(double v);
  // A NUL-padded text field of exactly `field` bytes (at most field - 1 characters kept).
  void AddText(const char* text, size_t field);

  const uint8_t* Data() const { return data_.data(); }
  long Length() const { return long(data_.size()); }
  const std::vector<uint8_t>& Bytes() const { return data_; }

 private:
  void AddLe(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) data_.push_back(uint8_t(v >> (8 * i)));
  }
  std::vector<uint8_t> data_;
};

}  // namespace fw::link
