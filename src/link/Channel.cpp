#include "link/Channel.h"

namespace fw::link {

int Channel::ReceiveResult() {
  uint8_t b = 0;
  if (!Receive(&b, 1)) {
    Close();
    return 2;
  }
  return b;
}

int Channel::ReceiveRawResult() {
  uint8_t b = 0;
  if (!ReceiveRaw(&b, 1)) {
    Close();
    return 2;
  }
  return b;
}

}  // namespace fw::link
