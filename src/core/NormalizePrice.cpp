#include "core/NormalizePrice.h"

#include <charconv>

namespace fw::core {

// to_chars/from_chars rather than printf/strtod: the same correctly rounded text, but immune to
// the process locale (a UI library may switch the decimal separator to a comma).
double NormalizePrice(double value, int digits) {
  if (digits < 0) digits = 0;
  if (digits > 4) digits = 4;
  char text[400];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
  if (ec != std::errc()) return value;
  double back = value;
  std::from_chars(text, end, back);
  return back;
}

}  // namespace fw::core
