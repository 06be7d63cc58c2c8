// Each reader of a pushed message over arbitrary bytes; the first byte picks the reader.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/MemoryChannel.h"
#include "link/PushReaders.h"

using namespace fw::link;

// Hands the bytes after the selector to one reader and aborts when an accepted message breaks the
// limits on its size or count. A refused message is a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  MemoryChannel channel(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      auto quotes = ReadQuotePacket(channel);
      if (quotes && (quotes->empty() || quotes->size() > 4096)) std::abort();
      break;
    }
    case 1: {
      std::vector<fw::core::TickRecord> ticks;
      // -1 means the packet was refused; any other count must match the records stored.
      int n = ReadTickPacket(channel, ticks);
      // 0: every record was dropped for its prices.
      if (n != -1 && (n < 0 || n > 255 || size_t(n) != ticks.size())) std::abort();
      break;
    }
    case 2: {
      size_t stored = 0;
      // The callbacks supply a blank account, ignore the updated one and note the number of
      // trades, which stays 0 if none are delivered.
      AccountPushTarget target{[] { return fw::core::AccountRecord{}; }, [](const fw::core::AccountRecord&) {},
                               [&](const std::vector<fw::core::TradeRecord>& t) { stored = t.size(); }};
      ReadAccountPush(channel, target);
      if (stored > 4096) std::abort();
      break;
    }
    case 3: {
      std::vector<uint8_t> mail;
      if (ReadMail(channel, mail) && mail.size() > 65535) std::abort();
      break;
    }
    // Remainder 4 comes here, where nothing is checked beyond the reader returning.
    default: {
      fw::core::NewsRecord news;
      ReadNews(channel, news);
      break;
    }
  }
  return 0;
}
