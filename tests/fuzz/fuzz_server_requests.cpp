// The server's request parser on arbitrary streams of requests, the registration record and the
// registration answer's parser.
#include <cstdint>
#include <string>

#include "link/MemoryChannel.h"
#include "link/Registration.h"
#include "link/ServerRequests.h"

using namespace fw::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    MemoryChannel channel(data, size);
    channel.SetLogin(5001, "");
    bool symbolsExpected = true;
    while (channel.remaining() > 0) {
      auto request = ReadClientRequest(channel, symbolsExpected);
      if (!request) break;
      symbolsExpected = false;
    }
  }
  {
    MemoryChannel channel(data, size);
    auto record = ReadRegistration(channel);
    if (record) (void)record->Name();
  }
  if (size >= kRegistrationAnswerSize) {
    int32_t account = 0;
    std::string password;
    ParseRegistrationAnswer(data, account, password);
  }
  return 0;
}
