#include "core/LockWrapper.h"

#include <cstdio>

#include "core/InstallFolder.h"

namespace fw::core {
namespace {
std::atomic<long long> g_firstWaitMs{5000};
std::atomic<unsigned> g_nextId{1};
}  // namespace

LockWrapper::LockWrapper(std::string name) : name_(std::move(name)), id_(g_nextId++) {
  if (name_.size() > 63) name_.resize(63);
}

void LockWrapper::SetFirstWait(std::chrono::milliseconds wait) { g_firstWaitMs = wait.count(); }

void LockWrapper::Lock(int code) {
  if (mutex_.try_lock_for(std::chrono::milliseconds(g_firstWaitMs.load()))) {
    lastOwner_ = code;
    return;
  }
  SyncLog("timeout  ", code);
  mutex_.lock();
  SyncLog("restored ", code);
  lastOwner_ = code;
}

void LockWrapper::Unlock() { mutex_.unlock(); }

void LockWrapper::SyncLog(const char* event, int code) {
  auto path = LogsFolder() / "sync.log";
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return;
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
  std::fprintf(f, "client %.4X %s [0x%0X,%s, %d:%d]\n", unsigned(secs), event, id_, name_.c_str(),
               lastOwner_.load(), code);
  std::fclose(f);
}

}  // namespace fw::core
