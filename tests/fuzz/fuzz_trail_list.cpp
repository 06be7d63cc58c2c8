// The reader of the answer to our list request (51) over arbitrary bytes: it never lists more
// than the bound, nor an entry out of range, and a listed answer is the builder's bytes again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/MemoryChannel.h"
#include "link/MessageBytes.h"
#include "link/ServerReplies.h"
#include "link/TradeRequests.h"

using namespace fw::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryChannel channel(data, size);
  std::vector<ListedTrail> trails;
  const int result = ListTrailingStops(channel, trails);
  if (result != 0 && !trails.empty()) std::abort();
  if (trails.size() > size_t(kMaxListedTrails)) std::abort();
  for (const auto& t : trails)
    if (t.ticket <= 0 || t.points <= 0 || t.points > kMaxTrailingPoints) std::abort();
  if (result == 0) {
    auto again = BuildTrailingStopsReply(0, trails);
    if (!again || again->Bytes() != std::vector<uint8_t>(data, data + channel.consumed())) std::abort();
  }
  return 0;
}
