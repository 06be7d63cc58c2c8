// The rounding every received price goes through before it is stored or shown: ticks, full
// quotes and downloaded bars. Pure function, any thread.
#pragma once

namespace fw::core {

// Rounds `value` to min(max(digits, 0), 4) decimals exactly as printing it with "%.<d>lf" and
// parsing the text back would: to nearest, ties to even on the exact binary value.
double NormalizePrice(double value, int digits);

}  // namespace fw::core
