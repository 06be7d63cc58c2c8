// A price source for a test server: quotes the test sets are applied at the next tick and pushed
// as ticks; nothing else moves. Set may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Market.h"

namespace fw::server {

class ScriptedPrices {
 public:
  void Set(const std::string& symbol, double bid, double ask) {
    std::lock_guard lock(mutex_);
    queued_.push_back({symbol, bid, ask});
  }
  // For ServerOptions::prices.
  std::vector<MarketTick> Apply(Market& market, int64_t now) {
    std::vector<MarketTick> ticks;
    std::lock_guard lock(mutex_);
    for (const auto& q : queued_) {
      if (auto i = market.FindByName(q.symbol)) {
        market.SetQuote(*i, q.bid, q.ask, now);
        ticks.push_back({*i, market.Current(*i)});
      }
    }
    queued_.clear();
    return ticks;
  }

 private:
  struct Queued {
    std::string symbol;
    double bid, ask;
  };
  std::mutex mutex_;
  std::vector<Queued> queued_;  // guarded by mutex_
};

}  // namespace fw::server
