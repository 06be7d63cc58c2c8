/*
 * Sends through a scratch copy, first refusing a negative length or missing bytes, since the
 * copy's range relies on both.
 */
#include "link/ConnectionChannel.h"

#include <vector>

namespace fw::link {

bool ConnectionChannel::Send(const void* bytes, long length) {
  if (length < 0 || (length > 0 && !bytes)) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::vector<uint8_t> copy(p, p + length);
  return connection_.Send(copy.data(), length);
}

}  // namespace fw::link
