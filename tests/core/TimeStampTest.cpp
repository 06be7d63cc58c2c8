// Server stamps shown as their own calendar time, whatever the machine's zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/TimeStamp.h"

namespace fw::core {
namespace {

struct Case {
  int64_t stamp;
  const char* full;
  const char* brief;
  int weekday;
};

// Expected fields checked against an independent calendar conversion.
const Case kCases[] = {
    {0, "1970.01.01 00:00", "70.01.01 00:00", 4},
    {1703980799, "2023.12.30 23:59", "23.12.30 23:59", 6},  // the Saturday before a year change
    {1704067199, "2023.12.31 23:59", "23.12.31 23:59", 0},  // last second of 2023
    {1704067200, "2024.01.01 00:00", "24.01.01 00:00", 1},  // first second of 2024
    {1709164800, "2024.02.29 00:00", "24.02.29 00:00", 4},  // leap day
    {1709251199, "2024.02.29 23:59", "24.02.29 23:59", 4},
    {1709251200, "2024.03.01 00:00", "24.03.01 00:00", 5},
    {951782400, "2000.02.29 00:00", "00.02.29 00:00", 2},   // century leap year
    {2147483647, "2038.01.19 03:14", "38.01.19 03:14", 2},  // largest 32-bit stamp
    {4102444800, "2100.01.01 00:00", "00.01.01 00:00", 5},  // past 2038
};

TEST(TimeStampTest, CalendarFieldsOfKnownStamps) {
  for (const Case& c : kCases) {
    EXPECT_EQ(StampText(c.stamp), c.full) << c.stamp;
    EXPECT_EQ(ShortStampText(c.stamp), c.brief) << c.stamp;
    CalendarTime fields;
    ASSERT_TRUE(StampFields(c.stamp, fields));
    EXPECT_EQ(fields.weekday, c.weekday) << c.stamp;
  }
}

TEST(TimeStampTest, TheMachinesZoneChangesNothing) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  for (const char* zone : {"America/New_York", "Asia/Kolkata", "Pacific/Chatham", "UTC"}) {
    setenv("TZ", zone, 1);
    tzset();
    EXPECT_EQ(StampText(1719792000), "2024.07.01 00:00") << zone;  // summer time in the north
    EXPECT_EQ(StampText(1704067199), "2023.12.31 23:59") << zone;
  }
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(TimeStampTest, StampsBefore1970AreUnknown) {
  CalendarTime fields;
  fields.year = 1999;
  EXPECT_FALSE(StampFields(-1, fields));
  EXPECT_EQ(fields.year, 1999);
  EXPECT_EQ(StampText(-86400), "unknown");
  EXPECT_EQ(ShortStampText(-2147483647 - 1), "unknown");
}

}  // namespace
}  // namespace fw::core
