// The rounding every received price goes through before it is stored or shown.
#pragma once

namespace fw::core {

// Rounds to `digits` decimals, digits clamped to 0..4, the way fixed-point formatting rounds
// (to nearest, never truncating): the value is formatted and read back.
double NormalizePrice(double value, int digits);

}  // namespace fw::core
