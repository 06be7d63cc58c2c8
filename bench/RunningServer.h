// fernwright-server in this process for the benchmarks: accounts 1 to 200 (password "bench") in a
// temporary data folder, served on a free loopback port until the object goes.
#pragma once

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Accounts.h"
#include "Server.h"
#include "core/Md5.h"

namespace fw::bench {

struct RunningServer {
  explicit RunningServer(const std::function<void(server::ServerOptions&)>& adjust) {
    data = std::filesystem::temp_directory_path() / ("fw_bench_server." + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    {
      auto db = server::AccountDb::Open(data, nullptr);
      server::Account a;
      a.key = core::Md5::Of("bench");
      for (int32_t n = 1; n <= 200; ++n) {
        a.number = n;
        server::OpenAccount(*db, a, 1000000, std::time(nullptr));
      }
    }
    server::ServerOptions o;
    o.port = 0;
    o.data = data;
    o.historyDays = 2;
    o.tickIntervalMs = 10;
    o.alwaysOpen = true;
    o.log = false;
    adjust(o);
    srv = std::make_unique<server::Server>(o);
    std::string error;
    if (!srv->Start(&error)) std::abort();
    loop = std::thread([this] { srv->Run(); });
  }
  ~RunningServer() {
    srv->Stop();
    loop.join();
    srv.reset();
    std::filesystem::remove_all(data);
  }
  std::filesystem::path data;
  std::unique_ptr<server::Server> srv;
  std::thread loop;
};

}  // namespace fw::bench
