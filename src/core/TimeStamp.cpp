// Server time stamps as calendar fields.
#include "core/TimeStamp.h"

#include <cstdio>
#include <ctime>

namespace fw::core {

bool StampFields(int64_t stamp, CalendarTime& out) {
  if (stamp < 0) return false;
  const std::time_t t = static_cast<std::time_t>(stamp);
  std::tm tm{};
  // gmtime_r applies no time zone and fills the caller's own struct, so threads do not share a
  // buffer. A failure returns before out is touched.
  if (!gmtime_r(&t, &tm)) return false;
  // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2.
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.weekday = tm.tm_wday;
  return true;
}

std::string StampText(int64_t stamp) {
  CalendarTime c;
  if (!StampFields(stamp, c)) return "unknown";
  char text[48];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
  return text;
}

std::string ShortStampText(int64_t stamp) {
  CalendarTime c;
  if (!StampFields(stamp, c)) return "unknown";
  char text[48];
  // The remainder drops the century: 2005 prints as 05.
  std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d", c.year % 100, c.month, c.day, c.hour, c.minute);
  return text;
}

}  // namespace fw::core
