// The connection indicator's one table of labels, pinned by wire value: the session stores the
// state as that value and the windows show its label.
#include <gtest/gtest.h>

#include "session/ConnectionState.h"

namespace fw::session {
namespace {

TEST(ConnectionStateText, EveryStateAndOutsiders) {
  const struct {
    int value;
    const char* text;
  } cases[] = {{0, "Waiting"},     {1, "Network Status"}, {2, "Failed"}, {3, "Disabled"}, {4, "Invalid login"},
               {5, "Old version"}, {6, "Server is busy"}, {7, ""},       {-1, ""}};
  for (const auto& c : cases) EXPECT_STREQ(ConnectionStateText(ConnectionState(c.value)), c.text) << c.value;
  EXPECT_EQ(int(ConnectionState::Connected), 1) << "the value the windows test for";
}

}  // namespace
}  // namespace fw::session
