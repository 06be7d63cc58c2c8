// The texts a statement is written with: numbers with '.' whatever the locale, times as calendar
// fields, server bytes as UTF-8. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fw::report {

// `value` with `digits` decimals (clamped to 0..8); never "-0.00", never a locale's comma.
// A value that is not finite gives "nan" or "inf" with its sign.
std::string Fixed(double value, int digits);
// "YYYY-MM-DD HH:MM:SS" of the stamp's own calendar fields; empty for a stamp of 0 or one that
// has no calendar time.
std::string TimeText(int64_t stamp);
// "YYYY-MM-DD"; empty as above.
std::string DateText(int64_t stamp);
// Bytes as the server sent them (Windows-1252; its five unassigned bytes as Latin-1) in UTF-8.
std::string Utf8FromAnsi(std::string_view bytes);

}  // namespace fw::report
