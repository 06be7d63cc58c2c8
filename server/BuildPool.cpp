#include "BuildPool.h"

#include <utility>

namespace fw::server {

BuildPool::BuildPool(size_t threads, std::filesystem::path data, std::function<void()> wake)
    : data_(std::move(data)), wake_(std::move(wake)) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

BuildPool::~BuildPool() {
  {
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

void BuildPool::Work() {
  std::string error;
  auto reader = AccountDb::Open(data_, &error);
  for (;;) {
    std::pair<uint64_t, Job> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Done done{job.first, job.second(reader.get())};
    {
      std::lock_guard lock(mutex_);
      done_.push_back(std::move(done));
    }
    wake_();
  }
}

}  // namespace fw::server
