// A fernwright-server running in this process on a free loopback port, with its own data folder.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Server.h"
#include "support/TempDir.h"

namespace fw::server {

class TestServer {
 public:
  explicit TestServer(const std::filesystem::path& data, int tickRate = 200, std::vector<SymbolInfo> symbols = {})
      : TestServer(data, [&](ServerOptions& o) {
          o.tickRate = tickRate;
          o.symbols = std::move(symbols);
        }) {}
  // `adjust` changes the test defaults before the server starts.
  TestServer(const std::filesystem::path& data, const std::function<void(ServerOptions&)>& adjust) {
    ServerOptions options;
    options.port = 0;
    options.data = data;
    options.historyDays = 30;
    options.tickRate = 200;
    options.alwaysOpen = true;
    options.log = std::getenv("FW_SERVER_LOG") != nullptr;
    adjust(options);
    server_ = std::make_unique<Server>(options);
    std::string error;
    started_ = server_->Start(&error);
    error_ = error;
    if (started_) thread_ = std::thread([this] { server_->Run(); });
  }
  ~TestServer() { Stop(); }
  void Stop() {
    if (thread_.joinable()) {
      server_->Stop();
      thread_.join();
    }
  }
  bool started() const { return started_; }
  const std::string& error() const { return error_; }
  int port() const { return server_->Port(); }
  // The thread running the loop (to interrupt it with a signal).
  std::thread::native_handle_type loopThread() { return thread_.native_handle(); }
  // Only while the loop is stopped, or before it has anything to do with the account.
  Server& server() { return *server_; }

 private:
  std::unique_ptr<Server> server_;
  std::thread thread_;
  bool started_ = false;
  std::string error_;
};

}  // namespace fw::server
