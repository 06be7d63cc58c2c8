// A fernwright-server running in this process on a free loopback port, with the data folder it
// is given: for the server, tool and end-to-end tests and the benchmarks. Construction, Stop and
// destruction belong to one thread; the server's loop runs on a thread of its own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Accounts.h"
#include "Server.h"
#include "core/Md5.h"

namespace fw::server {

// Opens accounts first ... first + count - 1, each with `password` and `balance`, in the account
// database of `data` (before a server is started on it).
inline void AddAccounts(const std::filesystem::path& data, int32_t first, int32_t count, const std::string& password,
                        double balance) {
  auto db = AccountDb::Open(data, nullptr);
  Account a;
  a.key = core::Md5::Of(password);
  for (int32_t n = first; n < first + count; ++n) {
    a.number = n;
    OpenAccount(*db, a, balance, std::time(nullptr));
  }
}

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
