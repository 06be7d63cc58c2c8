// MD5 message digest (RFC 1321): the session key is the MD5 of the password.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fw::core {

class Md5 {
 public:
  using Digest = std::array<uint8_t, 16>;

  Md5();
  void Update(const uint8_t* data, size_t length);
  Digest Final();

  static Digest Of(std::string_view text);
  static std::string Hex(const Digest& digest);

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t bits_ = 0;
  uint8_t buffer_[64];
  size_t used_ = 0;
};

}  // namespace fw::core
