/*
 * Reads one result byte, through the cipher or raw; a received error code and a failed read look
 * alike.
 */
#include "link/Channel.h"

#include "link/ResultCodes.h"

namespace fw::link {

int Channel::ReceiveResult() {
  uint8_t b = 0;
  if (!Receive(&b, 1)) {
    Close();
    return Code(Result::Error);
  }
  return b;
}

int Channel::ReceiveRawResult() {
  uint8_t b = 0;
  if (!ReceiveRaw(&b, 1)) {
    Close();
    return Code(Result::Error);
  }
  return b;
}

}  // namespace fw::link
