/*
 * Fetches one-byte results through the derived class's own Receive or ReceiveRaw, so ciphering
 * stays that class's concern.
 */
#include "link/Channel.h"

namespace fw::link {

Result Channel::ReceiveResult() {
  uint8_t b = 0;
  if (!Receive(&b, 1)) {
    Close();
    return Result::Error;
  }
  return Result(b);
}

Result Channel::ReceiveRawResult() {
  uint8_t b = 0;
  if (!ReceiveRaw(&b, 1)) {
    Close();
    return Result::Error;
  }
  return Result(b);
}

}  // namespace fw::link
