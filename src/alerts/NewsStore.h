// The latest news headlines, in memory only: the session thread stores them, the News list
// fetches them by sequence number. Thread-safe, with its own lock.
#pragma once

#include <cstdint>
#include <vector>

#include "core/LockWrapper.h"
#include "core/Records.h"

namespace fw::alerts {

class NewsStore {
 public:
  static constexpr size_t kCapacity = 128;
  static constexpr size_t kDropped = 16;  // oldest records dropped when full

  NewsStore();
  NewsStore(const NewsStore&) = delete;
  NewsStore& operator=(const NewsStore&) = delete;

  static NewsStore& Instance();

  // Numbers the record (1, 2, ...) and appends it.
  void StoreNews(const core::NewsRecord& record);
  // The record with exactly this sequence number; false when none is stored (also when it was
  // dropped already).
  bool FindNews(int32_t sequence, core::NewsRecord& out);
  // The oldest stored sequence number, 0 when the store is empty: a list that fell behind by more
  // than the store holds can go on from there.
  int32_t OldestSequence();
  int Count();

 private:
  core::LockWrapper lock_{"NewsStore"};
  std::vector<core::NewsRecord> records_ FW_GUARDED_BY(lock_);  // arrival order
  int32_t nextSequence_ FW_GUARDED_BY(lock_) = 1;
};

}  // namespace fw::alerts
