// A few threads that build the server's large answers (history, closed trades) off the event
// loop. The loop posts a job for a connection and later collects the finished plaintext; a job
// never touches the loop's state. Each thread has its own read connection to the account
// database (WAL readers see every committed trade).
// Post, TakeDone and the destructor belong to the loop's thread; jobs run on the pool's threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "AccountDb.h"

namespace fw::server {

class BuildPool {
 public:
  // `reader` is the thread's own database connection, or nullptr if it could not be opened.
  using Job = std::function<std::vector<uint8_t>(AccountDb* reader)>;
  struct Done {
    uint64_t connection = 0;
    std::vector<uint8_t> plain;
  };

  // `wake` is called on a pool thread after a job finishes (the loop writes an eventfd).
  BuildPool(size_t threads, std::filesystem::path data, std::function<void()> wake);
  // Unstarted jobs are dropped; running ones finish first.
  ~BuildPool();
  BuildPool(const BuildPool&) = delete;
  BuildPool& operator=(const BuildPool&) = delete;

  void Post(uint64_t connection, Job job);
  std::vector<Done> TakeDone();

 private:
  void Work();

  std::filesystem::path data_;
  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<uint64_t, Job>> jobs_;  // guarded by mutex_
  std::vector<Done> done_;                     // guarded by mutex_
  bool stop_ = false;                          // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace fw::server
