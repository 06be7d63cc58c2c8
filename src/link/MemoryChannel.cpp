/*
 * Serves reads from one byte vector and collects sends in another, refusing both once closed.
 */
#include "link/MemoryChannel.h"

#include <algorithm>
#include <cstring>

namespace fw::link {

bool MemoryChannel::Send(const void* bytes, long length) {
  if (closed_ || length < 0 || (length > 0 && !bytes)) return false;
  size_t n = size_t(length);
  // With a limit of 10 and 8 bytes sent, 3 more fail whole; min stops the subtraction wrapping
  // when the limit is already passed.
  if (n > sendLimit_ - std::min(sendLimit_, sent_.size())) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  sent_.insert(sent_.end(), p, p + n);
  return true;
}

// A short read consumes what is there, as a socket would, and fails.
bool MemoryChannel::Receive(void* buffer, long length) {
  if (closed_ || length < 0 || (length > 0 && !buffer)) return false;
  size_t n = size_t(length);
  if (n > remaining()) {
    position_ = input_.size();
    end_ = StreamEnd::Closed;
    return false;
  }
  if (n) std::memcpy(buffer, input_.data() + position_, n);
  position_ += n;
  return true;
}

}  // namespace fw::link
