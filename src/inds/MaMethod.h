// The four moving-average methods offered by the "Method" combo boxes.
#pragma once

#include <cstdint>

namespace fw::inds {

enum MaMethod : int32_t {
  kMaSimple = 0,
  kMaExponential = 1,
  kMaSmoothed = 2,
  kMaLinearWeighted = 3,
};

inline constexpr int kMaMethodCount = 4;
inline constexpr const char* kMaMethodTexts[kMaMethodCount] = {"Simple", "Exponential", "Smoothed", "Linear Weighted"};
inline constexpr const char* kMaMethodLabels[kMaMethodCount] = {"SMA", "EMA", "SmMA", "LWMA"};

}  // namespace fw::inds
