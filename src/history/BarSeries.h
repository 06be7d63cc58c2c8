// The bars of one (symbol, period) with the flags of the download thread. Owned by HistoryCenter,
// which works on it under the series' own lock; nobody else touches its data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Bar.h"
#include "core/LockWrapper.h"
#include "core/Records.h"

namespace fw::history {

class BarSeries {
 public:
  BarSeries(const core::SymbolRecord& symbol, int32_t period);
  BarSeries(const BarSeries&) = delete;
  BarSeries& operator=(const BarSeries&) = delete;

  // Fixed at construction: readable without the lock.
  const std::string& Symbol() const { return name_; }
  int32_t Period() const { return period_; }
  int32_t Digits() const { return digits_; }
  const core::SymbolRecord& Record() const { return record_; }

 private:
  friend class HistoryCenter;

  core::LockWrapper lock_{"BarSeries"};
  const core::SymbolRecord record_;
  const std::string name_;
  const int32_t period_;
  const int32_t digits_;
  std::vector<core::Bar> bars_ FW_GUARDED_BY(lock_);  // capacity grows in steps
  core::PriceUpdate lastTick_ FW_GUARDED_BY(lock_);
  bool historyWanted_ FW_GUARDED_BY(lock_) = false;
  bool incremental_ FW_GUARDED_BY(lock_) = false;
  bool dirty_ FW_GUARDED_BY(lock_) = false;
  uint32_t version_ FW_GUARDED_BY(lock_) = 0;
  // The version last written to the file: an older image never overwrites a newer one.
  uint32_t writtenVersion_ = 0;  // guarded by HistoryCenter::writeMutex_
  bool written_ = false;         // guarded by HistoryCenter::writeMutex_
};

}  // namespace fw::history
