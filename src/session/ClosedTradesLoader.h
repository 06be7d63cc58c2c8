// The History tab's loader: fetches the closed trades of a period over a connection of its own,
// on a worker thread, and keeps them sorted with symbols in lower case (or as sent, when asked).
// Load, Join and Stop are for the list's (UI) thread; Records, Totals and Period for any thread.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "core/LockWrapper.h"
#include "core/Records.h"
#include "core/ServerSettings.h"
#include "session/LinkJob.h"

namespace fw::session {

struct ClosedTotals {
  double profitLoss = 0;  // profit + commission + swap of types 0-5
  double deposits = 0;    // profit of type 6
  double credit = 0;      // profit of every other type above 5
  bool operator==(const ClosedTotals&) const = default;
};

// Ascending by the open time for types above 5, the close time for the others; records with
// equal keys keep their received order.
void SortClosedTrades(std::vector<core::TradeRecord>& records);
// Symbols to lower case (ASCII).
void LowerCaseSymbols(std::vector<core::TradeRecord>& records);
ClosedTotals ComputeClosedTotals(const std::vector<core::TradeRecord>& records);

class ClosedTradesLoader {
 public:
  static constexpr int kKeepPeriod = -1;

  // loaded() runs on the worker thread once the records were replaced and the load counts as
  // ended (the list's message 112).
  using Loaded = std::function<void()>;

  ClosedTradesLoader(core::SharedServerSettings& settings, Loaded loaded);
  ~ClosedTradesLoader();
  ClosedTradesLoader(const ClosedTradesLoader&) = delete;
  ClosedTradesLoader& operator=(const ClosedTradesLoader&) = delete;

  // Starts a load for `periodIndex` (0..4, or kKeepPeriod). While a load runs nothing happens,
  // and the period stays; false then, or when no thread can be created.
  bool Load(int periodIndex);
  int Period() const { return period_.load(); }
  void SetPeriod(int periodIndex) { period_ = periodIndex; }  // the previous list's, at creation
  // Symbols as the server sent them instead of in lower case, from the next load on.
  void KeepSymbolCase(bool keep) { lowerCase_ = !keep; }
  bool Running() const { return job_.Running(); }
  void Join() { job_.Join(); }
  void Stop() { job_.Stop(); }

  std::vector<core::TradeRecord> Records();
  int Count();
  ClosedTotals Totals();

 private:
  // True when the records were replaced, false when the load ended before its request.
  bool Run(link::ServerConnection& connection, int period);

  core::SharedServerSettings& settings_;
  const Loaded loaded_;
  std::atomic<int> period_{0};
  std::atomic<bool> lowerCase_{true};
  core::LockWrapper lock_{"ClosedTrades"};
  std::vector<core::TradeRecord> records_ FW_GUARDED_BY(lock_);
  LinkJob<bool> job_;
};

}  // namespace fw::session
