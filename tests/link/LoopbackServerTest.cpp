// The shared loopback listener the scripted peers and fake servers stand on: connections numbered
// in order, refused once the limit is used up, and a listener that gives up by itself when told to
// wait only so long.
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "link/ServerConnection.h"
#include "support/LoopbackServer.h"

namespace fw::link {
namespace {

TEST(LoopbackServer, NumbersConnectionsAndRefusesThemPastTheLimit) {
  std::mutex mutex;
  std::vector<int> indexes;  // guarded by mutex
  fw::test::LoopbackServer server(
      [&](int fd, int index) {
        {
          std::lock_guard<std::mutex> hold(mutex);
          indexes.push_back(index);
        }
        const uint8_t b = uint8_t(index);
        (void)!::write(fd, &b, 1);
        ::close(fd);
      },
      {2});
  for (int i = 0; i < 2; ++i) {
    ServerConnection c;
    ASSERT_TRUE(c.Connect("127.0.0.1", server.port())) << i;
    uint8_t b = 0xFF;
    ASSERT_TRUE(c.ReceiveRaw(&b, 1));
    EXPECT_EQ(b, i) << "served in the order they came";
  }
  ASSERT_TRUE(server.WaitForConnections(2));
  ServerConnection late;
  EXPECT_FALSE(late.Connect("127.0.0.1", server.port())) << "the listener is closed after the second";
  server.Join();
  EXPECT_TRUE(server.Served());
  EXPECT_EQ(server.Connections(), 2);
  EXPECT_EQ(indexes, (std::vector<int>{0, 1}));
}

TEST(LoopbackServer, GivesUpWaitingWhenToldTo) {
  bool called = false;
  fw::test::LoopbackServer server(
      [&](int fd, int) {
        called = true;
        ::close(fd);
      },
      {1, 5000, 50});
  server.Join();  // returns although nobody connected
  EXPECT_FALSE(server.Served());
  EXPECT_FALSE(called);
  EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
}  // namespace fw::link
