// The journal's lines of this run, kept for a window that shows them: a bounded buffer the
// journal fills as it writes each line, read by anyone. Thread-safe. Its lock is taken inside the
// journal's and takes nothing else, so it keeps the journal's lock innermost for every caller.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fw::core {

struct JournalLine {
  uint64_t sequence = 0;  // 1 for the first line of the run, one more for each line after
  int level = 0;          // JournalLevel
  std::string time;       // "YYYY.MM.DD hh:mm:ss", the machine's local time as the file has it
  std::string text;
};

class JournalFeed {
 public:
  static constexpr size_t kDefaultCapacity = 5000;
  static constexpr size_t kMaxText = 4095;  // what the journal's buffer holds

  explicit JournalFeed(size_t capacity = kDefaultCapacity);

  // Keeps the line, dropping the oldest one when full. Longer texts are cut.
  void Add(int level, std::string_view time, std::string_view text);
  // Appends the lines numbered `next` and after (those that fell out are gone) and returns the
  // number to ask for next time.
  uint64_t Since(uint64_t next, std::vector<JournalLine>& out) const;
  size_t Capacity() const { return capacity_; }

 private:
  const size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<JournalLine> lines_;  // guarded by mutex_
  uint64_t next_ = 1;              // guarded by mutex_
};

}  // namespace fw::core
