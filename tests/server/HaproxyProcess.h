// HAProxy as a child process in front of test or benchmark servers: the packaged configuration
// (packaging/haproxy/fernwright.cfg) with these servers' ports, listening on 127.0.0.1.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/ServerConnection.h"

namespace fw::server {

class HaproxyProcess {
 public:
  // `balance` replaces the packaged balance (by source address) when not empty: every client of
  // a test comes from 127.0.0.1, which would send them all to one server.
  HaproxyProcess(const std::filesystem::path& folder, const std::vector<int>& ports, int port,
                 const std::string& balance = "")
      : port_(port) {
    std::ifstream in(std::string(FW_SOURCE_DIR) + "/packaging/haproxy/fernwright.cfg");
    std::ostringstream cfg;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("    server ", 0) == 0) continue;
      if (line == "    bind 0.0.0.0:1950") line = "    bind 127.0.0.1:" + std::to_string(port);
      if (line == "    balance source" && !balance.empty()) line = "    balance " + balance;
      // Within the descriptors any shell allows (HAProxy needs about two per connection).
      if (line == "    maxconn 8000") line = "    maxconn 1000";
      cfg << line << "\n";
    }
    for (size_t i = 0; i < ports.size(); ++i) cfg << "    server s" << i << " 127.0.0.1:" << ports[i] << "\n";
    auto path = folder / "haproxy.cfg";
    std::ofstream(path) << cfg.str();
    pid_ = fork();
    if (pid_ == 0) {
      execlp("haproxy", "haproxy", "-q", "-db", "-f", path.c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
      link::ServerConnection probe;
      if (probe.Connect("127.0.0.1", port)) {
        ready_ = true;
        break;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~HaproxyProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  HaproxyProcess(const HaproxyProcess&) = delete;
  HaproxyProcess& operator=(const HaproxyProcess&) = delete;

  bool ready() const { return ready_; }
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace fw::server
