// One thread that runs one body at a time and keeps its exit code, for the link threads and the
// dialog workers. Start, Join and Stop belong to the owner's thread; Running, ExitCode and Abort
// may be called from any thread. The report callback runs on the worker thread after the exit
// code is set: it must not call back into this object (the window layer posts a queued call).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace fw::session {

class WorkerThread {
 public:
  static constexpr int kStillActive = 259;
  using AbortFn = std::function<void()>;

  // `abort` wakes the body out of a blocked connect or receive (Abort on its connection).
  explicit WorkerThread(AbortFn abort) : abort_(std::move(abort)) {}
  ~WorkerThread() { Stop(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs body on a new thread, then report(exit code). False while a body still runs or when no
  // thread can be created. A finished thread left from the last run is joined first.
  bool Start(std::function<int()> body, std::function<void(int)> report = {});
  bool Running() const { return running_.load(); }
  // The last body's result; kStillActive while it runs; `initial` before the first run.
  int ExitCode() const { return running_.load() ? kStillActive : exitCode_.load(); }
  void SetInitialExitCode(int code) { exitCode_ = code; }
  void Abort() const {
    if (abort_) abort_();
  }
  // Waits for the thread without disturbing it.
  void Join();
  // Aborts until the body has returned (an abort that lands between two connects is forgotten
  // by the next one, so it is repeated), then joins.
  void Stop();

 private:
  bool OnWorker() const { return thread_.get_id() == std::this_thread::get_id(); }

  const AbortFn abort_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> exitCode_{2};
  std::mutex doneMutex_;
  std::condition_variable done_;
};

}  // namespace fw::session
