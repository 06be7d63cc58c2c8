/*
 * Keeps the newest journal lines in a bounded deque; Add numbers them, and a reader polls Since
 * with the number it last returned.
 */
#include "core/JournalFeed.h"

#include <algorithm>

namespace fw::core {

// At least 1, or the first Add would pop an empty deque.
JournalFeed::JournalFeed(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

void JournalFeed::Add(int level, std::string_view time, std::string_view text) {
  JournalLine line{0, level, std::string(time.substr(0, 32)), std::string(text.substr(0, kMaxText))};
  std::lock_guard<std::mutex> hold(mutex_);
  // Numbered under the lock, so deque order matches sequence order.
  line.sequence = next_++;
  if (lines_.size() >= capacity_) lines_.pop_front();
  lines_.push_back(std::move(line));
}

uint64_t JournalFeed::Since(uint64_t next, std::vector<JournalLine>& out) const {
  std::lock_guard<std::mutex> hold(mutex_);
  if (lines_.empty()) return next_;
  // Sequences are consecutive, so the first wanted line is found by subtraction.
  const uint64_t first = lines_.front().sequence;
  const size_t skip = next > first ? size_t(std::min<uint64_t>(next - first, lines_.size())) : 0;
  out.insert(out.end(), lines_.begin() + std::ptrdiff_t(skip), lines_.end());
  return next_;
}

}  // namespace fw::core
