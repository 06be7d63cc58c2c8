// A few threads that build the server's large answers (history, closed trades) off the event
// loop. The loop posts a job for a connection and later collects the finished plaintext; a job
// never touches the loop's state. Each thread has its own read connection to the account
// database (WAL readers, and PostgreSQL's, see every committed trade).
// Post, TakeDone and the destructor belong to the loop's thread; jobs run on the pool's threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "AccountDb.h"

namespace fw::server {

class BuildPool {
 public:
  // `reader` is the thread's own database connection.
  using Job = std::function<std::vector<uint8_t>(AccountDb& reader)>;
  struct Done {
    uint64_t connection = 0;
    std::vector<uint8_t> plain;
  };

  // Opens one database connection per thread to `data`, then starts the threads; nullptr and a
  // message if a connection cannot be opened. `wake` is called on a pool thread after a job
  // finishes (the loop writes an eventfd).
  static std::unique_ptr<BuildPool> Start(size_t threads, const DatabasePlace& data, std::function<void()> wake,
                                          std::string* error);
  // Unstarted jobs are dropped; running ones finish first.
  ~BuildPool();
  BuildPool(const BuildPool&) = delete;
  BuildPool& operator=(const BuildPool&) = delete;

  void Post(uint64_t connection, Job job);
  std::vector<Done> TakeDone();

 private:
  BuildPool(std::vector<std::unique_ptr<AccountDb>> readers, std::function<void()> wake);
  void Work(AccountDb& reader);

  std::vector<std::unique_ptr<AccountDb>> readers_;  // one per thread, used by that thread only
  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<uint64_t, Job>> jobs_;  // guarded by mutex_
  std::vector<Done> done_;                     // guarded by mutex_
  bool stop_ = false;                          // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace fw::server
