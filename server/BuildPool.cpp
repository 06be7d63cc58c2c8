/*
 * Runs jobs on worker threads and hands the results back through done_. Post queues a job; Work
 * takes the oldest, runs it on its thread's own connection, stores the result and calls wake_,
 * after which TakeDone collects it. One mutex guards both queues and the stop flag.
 */
#include "BuildPool.h"

#include <utility>

namespace fw::server {

std::unique_ptr<BuildPool> BuildPool::Start(size_t threads, const DatabasePlace& data, std::function<void()> wake,
                                            std::string* error) {
  std::vector<std::unique_ptr<AccountDb>> readers;
  for (size_t i = 0; i < threads; ++i) {
    std::string why;
    readers.push_back(AccountDb::Open(data, &why));
    if (!readers.back()) {
      if (error) *error = "cannot open the database for the build threads: " + why;
      return nullptr;
    }
  }
  return std::unique_ptr<BuildPool>(new BuildPool(std::move(readers), std::move(wake)));
}

BuildPool::BuildPool(std::vector<std::unique_ptr<AccountDb>> readers, std::function<void()> wake)
    : readers_(std::move(readers)), wake_(std::move(wake)) {
  for (auto& reader : readers_) threads_.emplace_back([this, r = reader.get()] { Work(*r); });
}

BuildPool::~BuildPool() {
  {
    // Setting stop_ under the lock keeps a worker from missing it between testing the condition
    // and going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void BuildPool::Post(uint64_t connection, Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.emplace_back(connection, std::move(job));
  }
  ready_.notify_one();
}

std::vector<BuildPool::Done> BuildPool::TakeDone() {
  std::lock_guard lock(mutex_);
  return std::exchange(done_, {});
}

void BuildPool::Work(AccountDb& reader) {
  for (;;) {
    std::pair<uint64_t, Job> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The job runs unlocked, so results can arrive in another order than the jobs were posted.
    Done done{job.first, job.second(reader)};
    {
      std::lock_guard lock(mutex_);
      done_.push_back(std::move(done));
    }
    wake_();
  }
}

}  // namespace fw::server
