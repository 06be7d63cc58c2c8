/*
 * Computes the level `points` away from the close, then moves the stop towards it in whole points,
 * or gives nothing if it would not advance.
 */
#include "core/Trailing.h"

#include <cmath>

namespace fw::core {

std::optional<double> TrailedStop(bool isBuy, double close, double stop, int32_t points, int digits) {
  if (points <= 0 || digits < 0 || digits > 10 || !std::isfinite(close) || !std::isfinite(stop) || close <= 0)
    return std::nullopt;
  const double scale = std::pow(10.0, digits);
  const double point = 1.0 / scale;
  const double wanted = isBuy ? close - points * point : close + points * point;
  if (wanted <= 0) return std::nullopt;
  // The slack absorbs the binary form of decimal prices, far below a point.
  double next;
  if (stop <= 0) {
    next = isBuy ? std::floor(wanted * scale + 1e-6) / scale : std::ceil(wanted * scale - 1e-6) / scale;
  } else {
    // A buy with stop 1.1000, close 1.1050, 30 points and 4 digits wants 1.1020, so 20 steps;
    // without the slack, 19.9999999 would floor to 19.
    const double steps = std::floor((isBuy ? wanted - stop : stop - wanted) * scale + 1e-6);
    if (steps < 1) return std::nullopt;
    next = std::round((isBuy ? stop + steps * point : stop - steps * point) * scale) / scale;
  }
  if (stop > 0 && (isBuy ? next <= stop : next >= stop)) return std::nullopt;
  return next;
}

}  // namespace fw::core
