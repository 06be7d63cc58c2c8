// The rule a trailing stop moves by, the same on the server and in the terminal's own trail.
// Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace fw::core {

// The stop a trail of `points` asks for when the position (a buy when `isBuy`) would close at
// `close`, given its stop now (0 none) and its symbol's digits: towards the price only, by whole
// points from where the stop is (a position without one starts on the point grid, away from the
// price). Nothing when the stop stays as it is.
std::optional<double> TrailedStop(bool isBuy, double close, double stop, int32_t points, int digits);

}  // namespace fw::core
