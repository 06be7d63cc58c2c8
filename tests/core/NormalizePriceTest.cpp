// NormalizePrice: rounding as fixed-point formatting rounds, digits clamped to 0..4.
#include <gtest/gtest.h>

#include <clocale>

#include "core/NormalizePrice.h"
#include "core/TradeTypes.h"

namespace fw::core {
namespace {

TEST(NormalizePrice, RoundsToClampedDigits) {
  struct Case {
    double value;
    int digits;
    double expected;
  };
  const Case cases[] = {
      {1.234567, 5, 1.2346},  // five digits are rounded to four
      {1.234567, 4, 1.2346},  //
      {1.23449, 4, 1.2345},   // rounds, never truncates
      {109.876, 2, 109.88},   //
      {109.876, 0, 110.0},    //
      {109.876, -3, 110.0},   // negative digits count as 0
      {0.00004, 4, 0.0},      //
      {-1.23456, 3, -1.235},  //
      {1.25, 1, 1.2},         // an exact tie in binary goes to even, as printf does
      {1.35, 1, 1.4},         // 1.35 is 1.350000000000000088... in binary
      {2.675, 2, 2.67},       // 2.67499999999999982236431605997495353221893310546875
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.digits);
    EXPECT_EQ(NormalizePrice(c.value, c.digits), c.expected);
  }
}

TEST(TradeTypeName, LongAndShortNames) {
  EXPECT_STREQ(TradeTypeName(2, true), "buy limit");
  EXPECT_STREQ(TradeTypeName(2, false), "blimit");
  EXPECT_STREQ(TradeTypeName(5, true), "sell stop");
  EXPECT_STREQ(TradeTypeName(7, false), "credit");
  EXPECT_STREQ(TradeTypeName(8, true), "error");
  EXPECT_STREQ(TradeTypeName(-1, false), "error");
}

}  // namespace
}  // namespace fw::core
