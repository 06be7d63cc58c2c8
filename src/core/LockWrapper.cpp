#include "core/LockWrapper.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "core/InstallFolder.h"

namespace fw::core {
namespace {
std::atomic<long long> g_firstWaitMs{5000};
std::atomic<unsigned> g_nextId{1};
}  // namespace

LockWrapper::LockWrapper(std::string label) : label_(std::move(label)), id_(g_nextId++) {}

void LockWrapper::SetFirstWait(std::chrono::milliseconds wait) { g_firstWaitMs = wait.count(); }

// The analysis cannot see that the try_lock loop always ends holding the mutex.
void LockWrapper::Lock(int code) FW_NO_THREAD_SAFETY_ANALYSIS {
  // The first wait polls try_lock: a timed lock (pthread_mutex_clocklock) is invisible to
  // ThreadSanitizer, which then reports every later unlock as one of an unlocked mutex.
  if (mutex_.try_lock()) {
    lastOwner_ = code;
    return;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_firstWaitMs.load());
  auto pause = std::chrono::microseconds(50);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(pause);
    if (mutex_.try_lock()) {
      lastOwner_ = code;
      return;
    }
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(2));
  }
  SyncLog("timeout  ", code);
  mutex_.lock();
  SyncLog("restored ", code);
  lastOwner_ = code;
}

void LockWrapper::Unlock() FW_NO_THREAD_SAFETY_ANALYSIS { mutex_.unlock(); }

void LockWrapper::SyncLog(const char* event, int code) {
  auto path = LogsFolder() / "sync.log";
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return;
  auto secs =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  constexpr const char* kName = "";
  std::fprintf(f, "client %.4X %s [0x%0X,%s, %d:%d]\n", unsigned(secs), event, id_, kName, lastOwner_.load(), code);
  std::fclose(f);
}

}  // namespace fw::core
