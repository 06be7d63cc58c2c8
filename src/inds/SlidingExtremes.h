// Highest and lowest value of a sliding window in one pass (monotonic queues over index
// buffers that the caller keeps, so that no allocation happens per calculation).
#pragma once

#include <cstdint>
#include <vector>

namespace fw::inds {

class SlidingExtremes {
 public:
  // Makes room for windows over n values; allocates only when n grows.
  void Reserve(int32_t n) {
    if (int32_t(maxQueue_.size()) < n) {
      maxQueue_.assign(size_t(n), 0);
      minQueue_.assign(size_t(n), 0);
    }
  }

  // Calls emit(i, highest, lowest) for each i in [first, n), where the window is
  // [i − width + 1, i]; high(k) and low(k) give the values. first ≥ width − 1.
  template <class High, class Low, class Emit>
  void Run(int32_t n, int32_t width, int32_t first, High high, Low low, Emit emit) {
    int32_t* mx = maxQueue_.data();
    int32_t* mn = minQueue_.data();
    int32_t mxHead = 0, mxTail = 0, mnHead = 0, mnTail = 0;
    for (int32_t i = first - width + 1; i < n; ++i) {
      const double h = high(i);
      while (mxTail > mxHead && high(mx[mxTail - 1]) <= h) --mxTail;
      mx[mxTail++] = i;
      const double l = low(i);
      while (mnTail > mnHead && low(mn[mnTail - 1]) >= l) --mnTail;
      mn[mnTail++] = i;
      if (i < first) continue;
      const int32_t oldest = i - width + 1;
      while (mx[mxHead] < oldest) ++mxHead;
      while (mn[mnHead] < oldest) ++mnHead;
      emit(i, high(mx[mxHead]), low(mn[mnHead]));
    }
  }

 private:
  std::vector<int32_t> maxQueue_;
  std::vector<int32_t> minQueue_;
};

}  // namespace fw::inds
