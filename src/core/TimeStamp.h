// How a server time stamp (seconds since 1970, server time) is shown: as its own calendar time,
// never shifted into the machine's zone, so every window shows the time the server stamped.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace fw::core {

struct CalendarTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 4;  // 0 = Sunday
};

// False for a stamp that has no calendar time to show (before 1970, as the device's own
// conversion refuses those); `out` is then left as it was.
bool StampFields(int64_t stamp, CalendarTime& out);

// "%04d.%02d.%02d %02d:%02d" (trade open and close times), or "unknown".
std::string StampText(int64_t stamp);
// "%02d.%02d.%02d %02d:%02d" with a two-digit year (mail and news times), or "unknown".
std::string ShortStampText(int64_t stamp);

}  // namespace fw::core
