// scripts/cluster as a developer runs it: one market and two session servers on a throwaway
// PostgreSQL behind HAProxy, a login and a trade through HAProxy's port, and everything stopped
// when the process that started the script ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Orders.h"
#include "support/ServerProcess.h"
#include "link/ConnectionChannel.h"
#include "link/ServerConnection.h"
#include "link/TradeRequests.h"
#include "support/Ports.h"
#include "support/TempDir.h"

namespace fw::server {

using fw::test::ServerProcess;
namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits (at most `seconds`) until the file holds `text`.
bool WaitFor(const std::filesystem::path& path, const std::string& text, int seconds) {
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(100)))
    if (Read(path).find(text) != std::string::npos) return true;
  return false;
}

TEST(ClusterScriptTest, ServesThroughHaproxyAndStopsWhenItsStarterEnds) {
  test::TempDir dir;
  const int port = test::ClosedPort();  // free now, HAProxy's soon
  ASSERT_GT(port, 0);
  const auto out = dir.path() / "out";
  // The script's starter: a process that would outlive the test unless killed (the shell becomes
  // the sleep, so killing it ends the script's parent).
  std::string line = std::string("bash '") + FW_SOURCE_DIR + "/scripts/cluster' 2 " + std::to_string(port) + " >'" +
                     out.string() + "' 2>&1 & exec sleep 600";
  pid_t starter = fork();
  if (starter == 0) {
    setenv("FW_SERVER", FW_SERVER_BINARY, 1);
    setenv("FW_CLUSTER_DIR", (dir.path() / "cluster").c_str(), 1);
    int null = open("/dev/null", O_RDWR);  // nothing of it holds the test's output open
    dup2(null, 1);
    dup2(null, 2);
    execl("/bin/sh", "sh", "-c", line.c_str(), nullptr);
    _exit(127);
  }
  ASSERT_GT(starter, 0);
  const bool up = WaitFor(out, "fernwright cluster: 127.0.0.1:" + std::to_string(port), 120);
  if (up) {
    std::string text = Read(out);
    auto at = text.find("database: ");
    ASSERT_NE(at, std::string::npos);
    std::string uri = text.substr(at + 10, text.find('\n', at) - at - 10);
    ServerProcess add({{"add-account", "9001", "secret", "--database", uri}, ""});
    EXPECT_EQ(add.Wait(), 0) << add.output();

    link::ServerConnection c;
    ASSERT_TRUE(c.Connect("127.0.0.1", port));
    EXPECT_EQ(c.Login(9001, "secret"), link::Result::Ok);
    link::ConnectionChannel ch(c);
    auto order = MakeOrder("AUDJPY", 0, 10, 0);  // market execution
    link::Requote q;
    EXPECT_EQ(link::OpenOrder(ch, &order, &q), link::Result::Ok);
  }
  kill(starter, SIGKILL);
  waitpid(starter, nullptr, 0);
  ASSERT_TRUE(up) << Read(out) << Read(dir.path() / "cluster" / "market.log")
                  << Read(dir.path() / "cluster" / "session1.log");
  EXPECT_TRUE(WaitFor(out, "cluster stopped", 60)) << Read(out);
  link::ServerConnection after;
  EXPECT_FALSE(after.Connect("127.0.0.1", port));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cluster" / "pg"));
}

}  // namespace
}  // namespace fw::server
