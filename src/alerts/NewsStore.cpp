/*
 * Keeps recent headlines in arrival order, giving each a rising number that readers use to fetch
 * it.
 */
#include "alerts/NewsStore.h"

namespace fw::alerts {
namespace {
enum : int { kLockStore = 701, kLockFind };
}

NewsStore::NewsStore() { records_.reserve(kCapacity + 2); }

NewsStore& NewsStore::Instance() {
  static NewsStore store;
  return store;
}

void NewsStore::StoreNews(const core::NewsRecord& record) {
  core::LockHolder hold(lock_, kLockStore);
  // At 128 records the oldest 16 go together, leaving 112, so the costly shift of the vector
  // happens once per 16 stores instead of on each one.
  if (records_.size() >= kCapacity) records_.erase(records_.begin(), records_.begin() + kDropped);
  core::NewsRecord stored = record;
  stored.SetI32(core::NewsRecord::kSequence, nextSequence_++);
  records_.push_back(stored);
}

bool NewsStore::FindNews(int32_t sequence, core::NewsRecord& out) {
  core::LockHolder hold(lock_, kLockFind);
  // Searched from the newest end, where recent numbers are found soonest.
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->Sequence() != sequence) continue;
    out = *it;
    return true;
  }
  return false;
}

int32_t NewsStore::OldestSequence() {
  core::LockHolder hold(lock_, kLockFind);
  return records_.empty() ? 0 : records_.front().Sequence();
}

int NewsStore::Count() {
  core::LockHolder hold(lock_, kLockFind);
  return int(records_.size());
}

}  // namespace fw::alerts
