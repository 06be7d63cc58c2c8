/*
 * Runs one body at a time on its own thread and keeps the exit code; a finished thread stays
 * joinable until Start, Join or Stop collects it.
 */
#include "session/WorkerThread.h"

#include <chrono>
#include <system_error>

namespace fw::session {

bool WorkerThread::Start(std::function<int()> body, std::function<void(int)> report) {
  if (running_.load() || OnWorker()) return false;
  if (thread_.joinable()) thread_.join();
  running_ = true;
  try {
    thread_ = std::thread([this, body = std::move(body), report = std::move(report)] {
      const int result = body();
      exitCode_ = result;
      {
        std::lock_guard<std::mutex> hold(doneMutex_);
        running_ = false;
      }
      done_.notify_all();
      if (report) report(result);
    });
  } catch (const std::system_error&) {
    running_ = false;
    return false;
  }
  return true;
}

void WorkerThread::Join() {
  if (thread_.joinable() && !OnWorker()) thread_.join();
}

void WorkerThread::Stop() {
  if (!thread_.joinable() || OnWorker()) return;
  std::unique_lock<std::mutex> hold(doneMutex_);
  while (running_.load()) {
    hold.unlock();
    // Repeated about every 50 ms until the body ends, because an abort that lands just before a
    // connect is forgotten. The mutex is released meanwhile so the worker can clear running_.
    Abort();
    hold.lock();
    done_.wait_for(hold, std::chrono::milliseconds(50), [this] { return !running_.load(); });
  }
  hold.unlock();
  thread_.join();
}

}  // namespace fw::session
