// Highest and lowest value of a sliding window in one pass, without branches on the data: the
// series is cut into blocks of the window's width; the extreme of a window is that of the suffix
// of one block and the prefix of the next (van Herk / Gil-Werman). Buffers are kept between
// calls, so a recalculation allocates only when the width grows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace fw::inds {

class SlidingExtremes {
 public:
  // Calls report(i, highest, lowest) for each i in [first, n) in increasing order, over the
  // window [i − width + 1, i]; high(k) and low(k) give the values. Needs first ≥ width − 1.
  template <class High, class Low, class Emit>
  void Run(int32_t n, int32_t width, int32_t first, High high, Low low, Emit report) {
    const size_t w = size_t(width);
    if (buffer_.size() < 4 * w) buffer_.assign(4 * w, 0.0);
    double* highPrev = buffer_.data();
    double* lowPrev = highPrev + w;
    double* highCur = lowPrev + w;
    double* lowCur = highCur + w;
    for (int32_t s = 0; s < n; s += width) {
      const int32_t e = int32_t(std::min<int64_t>(n, int64_t(s) + width));
      // Suffix extremes of this block.
      double h = high(e - 1);
      double l = low(e - 1);
      highCur[e - 1 - s] = h;
      lowCur[e - 1 - s] = l;
      for (int32_t i = e - 2; i >= s; --i) {
        h = std::max(h, high(i));
        l = std::min(l, low(i));
        highCur[i - s] = h;
        lowCur[i - s] = l;
      }
      // Prefix extremes, joined with the previous block's suffix.
      double gh = high(s);
      double gl = low(s);
      for (int32_t i = s; i < e; ++i) {
        gh = std::max(gh, high(i));
        gl = std::min(gl, low(i));
        if (i < first) continue;
        if (i == s + width - 1) {
          report(i, gh, gl);  // the window is this whole block
        } else {
          const int32_t k = i + 1 - s;  // position of i − width + 1 in the previous block
          report(i, std::max(highPrev[k], gh), std::min(lowPrev[k], gl));
        }
      }
      std::swap(highPrev, highCur);
      std::swap(lowPrev, lowCur);
    }
  }

 private:
  std::vector<double> buffer_;
};

}  // namespace fw::inds
