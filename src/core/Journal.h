// The program's event log: logs/YYYYMMDD.log, one line "hh:mm:ss text" per event, any thread.
// Thread-safe. The journal's lock is always innermost: call Log with any other lock held.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "core/JournalFeed.h"
#include "core/LockWrapper.h"

namespace fw::core {

enum JournalLevel { Info = 0, Error = 1 };

class Journal {
 public:
  using Clock = std::function<std::time_t()>;
  using Tap = std::function<void(int level, const std::string& text)>;

  Journal();
  ~Journal();

  void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void VLog(int level, const char* format, va_list args);
  void CloseJournalFile();

  // Tests replace the clock and may watch every line as it is logged.
  void SetClock(Clock clock);
  void SetTap(Tap tap);

  // Every line of this run as it was written, for the windows that show the journal.
  const JournalFeed& Feed() const { return feed_; }

  static Journal& Instance();

 private:
  LockWrapper lock_;
  FILE* file_ FW_GUARDED_BY(lock_) = nullptr;
  int day_ FW_GUARDED_BY(lock_) = -1;
  std::time_t openedAt_ FW_GUARDED_BY(lock_);
  Clock clock_;  // set before threads start
  Tap tap_;      // set before threads start
  JournalFeed feed_;
};

// Writes one line to the process-wide journal.
void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CloseJournalFile();

}  // namespace fw::core
