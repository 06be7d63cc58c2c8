// The recursive lock that guards every object shared between threads. A wait longer than the
// first limit (5 s) leaves a "timeout  " and later a "restored " line in logs/sync.log.
// Thread-safe; the owning thread may lock again, and each Lock needs its own Unlock.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "core/ThreadAnnotations.h"

namespace fw::core {

class FW_CAPABILITY("mutex") LockWrapper {
 public:
  // `label` is for a debugger's eyes only: the sync log writes the lock's name, which is empty
  // in every lock of this program, so that the lines keep their fixed form.
  explicit LockWrapper(std::string label = {});
  LockWrapper(const LockWrapper&) = delete;
  LockWrapper& operator=(const LockWrapper&) = delete;

  // `code` names the call site; it only serves the sync log.
  void Lock(int code) FW_ACQUIRE();
  void Unlock() FW_RELEASE();

  // The first wait before a sync-log line; 5 s in the program, shorter in tests.
  static void SetFirstWait(std::chrono::milliseconds wait);

 private:
  void SyncLog(const char* event, int code);

  std::recursive_mutex mutex_;
  std::string label_;
  unsigned id_;
  std::atomic<int> lastOwner_{0};
};

// Holds a LockWrapper for one scope.
class FW_SCOPED_CAPABILITY LockHolder {
 public:
  LockHolder(LockWrapper& lock, int code) FW_ACQUIRE(lock) : lock_(lock) { lock_.Lock(code); }
  ~LockHolder() FW_RELEASE() { lock_.Unlock(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  LockWrapper& lock_;
};

}  // namespace fw::core
