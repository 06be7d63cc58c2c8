/*
 * Encodes doubles and text fields in a temporary, then appends them whole.
 */
#include "link/PacketBuffer.h"

#include <cstring>

#include "core/Le.h"

namespace fw::link {

void PacketBuffer::AddDouble(double v) {
  uint8_t b[8];
  core::PutF64(b, v);
  Add(b, 8);
}

void PacketBuffer::AddText(const char* text, size_t field) {
  std::vector<uint8_t> b(field);
  // Null text counts as empty and still fills its field.
  core::PutText(b.data(), field, text ? std::string_view(text) : std::string_view());
  Add(b.data(), long(field));
}

}  // namespace fw::link
