// A name resolver for tests that holds every lookup until the test releases it, or forever:
// the stand-in for a name server that never answers. Installed process-wide while it lives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "link/NameLookup.h"

namespace fw::test {

class GatedResolver {
 public:
  // Answers `address` (network byte order) to every name once released.
  explicit GatedResolver(uint32_t address) : shared_(std::make_shared<Shared>()) {
    shared_->address = address;
    // The lookup threads keep the shared part alive, also past the end of the test.
    link::SetResolver([shared = shared_](const std::string&) -> std::optional<uint32_t> {
      std::unique_lock<std::mutex> hold(shared->mutex);
      ++shared->calls;
      shared->changed.notify_all();
      shared->changed.wait(hold, [&] { return shared->released; });
      return shared->address;
    });
  }
  ~GatedResolver() { link::SetResolver({}); }
  GatedResolver(const GatedResolver&) = delete;
  GatedResolver& operator=(const GatedResolver&) = delete;

  // Waits (generously) until `count` lookups have begun.
  bool WaitForCalls(int count) {
    std::unique_lock<std::mutex> hold(shared_->mutex);
    return shared_->changed.wait_for(hold, std::chrono::seconds(30), [&] { return shared_->calls >= count; });
  }
  int Calls() const {
    std::lock_guard<std::mutex> hold(shared_->mutex);
    return shared_->calls;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> hold(shared_->mutex);
      shared_->released = true;
    }
    shared_->changed.notify_all();
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;          // guarded by mutex
    bool released = false;  // guarded by mutex
    uint32_t address = 0;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace fw::test
