// The clock and intervals of the order dialogs' countdowns; tests replace them so that no test
// waits seconds.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace fw::ui {

struct OrderDialogTiming {
  std::function<int64_t()> now;  // seconds since 1970; the system clock when empty
  int tickMs = 1000;             // the countdown's tick
  int requoteMs = 5000;          // an unanswered requote is declined after this

  int64_t Now() const { return now ? now() : int64_t(std::time(nullptr)); }
};

}  // namespace fw::ui
