// fernwright-server: the demo trading server.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AccountDb.h"
#include "Server.h"
#include "core/Md5.h"

namespace {

fw::server::Server* g_server = nullptr;

void OnSignal(int) {
  if (g_server) g_server->Stop();
}

int Usage() {
  std::fprintf(stderr,
               "usage: fernwright-server [--listen HOST:PORT] [--data DIR] [--seed N] [--tick-rate N] [--config FILE]\n"
               "                        [--history-days N] [--always-open]\n"
               "       fernwright-server add-account NUMBER PASSWORD [--balance X] [--name TEXT] [--data DIR]\n");
  return 2;
}

bool ParseInt(const char* text, long long low, long long high, long long& out) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno || end == text || *end || v < low || v > high) return false;
  out = v;
  return true;
}

int AddAccount(const std::vector<std::string>& args) {
  if (args.size() < 2) return Usage();
  long long number;
  if (!ParseInt(args[0].c_str(), 1, 0x7FFFFFFF, number)) return Usage();
  const std::string& password = args[1];
  if (password.empty() || password.size() > 15) {
    std::fprintf(stderr, "fernwright-server: a password has 1 to 15 characters\n");
    return 2;
  }
  fw::server::Account account;
  account.number = int32_t(number);
  account.key = fw::core::Md5::Of(password);
  account.balance = 10000;
  account.name = "Demo Trader";
  std::string data = ".";
  for (size_t i = 2; i + 1 < args.size(); i += 2) {
    if (args[i] == "--balance") account.balance = std::strtod(args[i + 1].c_str(), nullptr);
    else if (args[i] == "--name") account.name = args[i + 1];
    else if (args[i] == "--data") data = args[i + 1];
    else return Usage();
  }
  if ((args.size() - 2) % 2 != 0) return Usage();
  std::string error;
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  auto db = fw::server::AccountDb::Open(data, &error);
  if (!db) {
    std::fprintf(stderr, "fernwright-server: %s\n", error.c_str());
    return 1;
  }
  if (!db->Put(account)) {
    std::fprintf(stderr, "fernwright-server: cannot store account %d\n", account.number);
    return 1;
  }
  std::printf("account %d stored\n", account.number);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "add-account") return AddAccount({args.begin() + 1, args.end()});

  fw::server::ServerOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--always-open") {
      options.alwaysOpen = true;
      continue;
    }
    if (i + 1 >= args.size()) return Usage();
    const char* value = args[++i].c_str();
    long long n;
    if (a == "--listen") {
      std::string v = value;
      auto colon = v.rfind(':');
      if (colon == std::string::npos || !ParseInt(v.c_str() + colon + 1, 0, 65535, n)) return Usage();
      options.host = v.substr(0, colon);
      options.port = int(n);
    } else if (a == "--data") {
      options.data = value;
    } else if (a == "--seed") {
      if (!ParseInt(value, 0, 0x7FFFFFFFFFFFFFFF, n)) return Usage();
      options.seed = uint64_t(n);
    } else if (a == "--tick-rate") {
      if (!ParseInt(value, 0, 100000, n)) return Usage();
      options.tickRate = int(n);
    } else if (a == "--config") {
      options.config = value;
    } else if (a == "--history-days") {
      if (!ParseInt(value, 1, 3650, n)) return Usage();
      options.historyDays = int(n);
    } else {
      return Usage();
    }
  }

  fw::server::Server server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "fernwright-server: %s\n", error.c_str());
    return 1;
  }
  g_server = &server;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  server.Run();
  g_server = nullptr;
  return 0;
}
