// Several fernwright-server roles on one PostgreSQL: the price fan-out latency from the market to
// a client of each session server (p50/p99), and logins and orders per second through HAProxy in
// TCP mode with 1, 2 and 3 session servers (0: one SQLite process behind the same HAProxy).
// The cluster is a throwaway one (tests/server/pg-cluster); the servers run in this process, each
// with its own loop thread and database connections, as separate programs would. Needs haproxy.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Accounts.h"
#include "HaproxyProcess.h"
#include "PgDb.h"
#include "LiveFeed.h"
#include "Server.h"
#include "core/Md5.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/PushReaders.h"
#include "link/Requests.h"
#include "link/ServerConnection.h"
#include "link/TradeRequests.h"

namespace {

using namespace fw;
using Clock = std::chrono::steady_clock;

constexpr int kAccounts = 200;

std::string Percent(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// The started cluster's folder, for Fail.
std::filesystem::path g_cluster;

void RunClusterScript(const char* command, const std::filesystem::path& folder) {
  std::string line =
      std::string("bash '") + FW_PG_CLUSTER_SCRIPT + "' " + command + " '" + folder.string() + "' >/dev/null";
  if (std::system(line.c_str()) != 0 && std::string(command) == "start") {
    std::fprintf(stderr, "cannot start PostgreSQL in %s\n", folder.c_str());
    std::abort();
  }
}

// Ends the program on a failure of the set-up, the cluster stopped first: an abort runs no
// destructor, and the PostgreSQL server would outlive the benchmark.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  if (!g_cluster.empty()) RunClusterScript("stop", g_cluster);
  std::abort();
}

// A throwaway PostgreSQL cluster with a database holding accounts 1..200 (password "bench").
struct Cluster {
  Cluster() {
    dir = std::filesystem::temp_directory_path() / ("fw_cluster_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    RunClusterScript("start", dir / "pg");
    g_cluster = dir / "pg";
    std::ifstream in(dir / "pg" / "socket");
    std::string socket;
    std::getline(in, socket);
    std::string error;
    auto admin = server::ConnectPostgres("postgresql:///postgres?host=" + Percent(socket) + "&user=fernwright", &error);
    if (!admin || !server::PostgresExec(*admin, "CREATE DATABASE bench", &error)) Fail("cluster: " + error);
    uri = "postgresql:///bench?host=" + Percent(socket) + "&user=fernwright";
    Fill(server::DatabasePlace{dir / "unused", uri});
    Fill(server::DatabasePlace{dir / "sqlite", ""});
  }
  ~Cluster() {
    RunClusterScript("stop", dir / "pg");
    std::filesystem::remove_all(dir);
  }
  static void Fill(const server::DatabasePlace& place) {
    std::string error;
    auto db = server::AccountDb::Open(place, &error);
    if (!db) Fail("accounts: " + error);
    server::Account a;
    a.key = core::Md5::Of("bench");
    for (int32_t n = 1; n <= kAccounts; ++n) {
      a.number = n;
      server::OpenAccount(*db, a, 1000000, std::time(nullptr));
    }
  }
  std::filesystem::path dir;
  std::string uri;
};

Cluster& TheCluster() {
  static Cluster cluster;
  return cluster;
}

struct Running {
  Running(server::ServerOptions o) : srv(std::make_unique<server::Server>(std::move(o))) {
    std::string error;
    if (!srv->Start(&error)) Fail("server: " + error);
    loop = std::thread([this] { srv->Run(); });
  }
  ~Running() {
    srv->Stop();
    loop.join();
  }
  std::unique_ptr<server::Server> srv;
  std::thread loop;
};

server::ServerOptions Options(server::Role role) {
  server::ServerOptions o;
  o.role = role;
  o.listen = role != server::Role::Market;
  o.port = 0;
  o.data = TheCluster().dir / "unused";
  o.database = TheCluster().uri;
  o.historyDays = 2;
  o.alwaysOpen = true;
  o.log = false;
  o.newsSeconds = 0;
  return o;
}

// The market quotes EURUSD at 1 + k / 10000 on its k-th interval and notes when; each client
// reads the ticks and notes when k arrives. Ticks every 50 ms (the demo's 250 ms would only make
// the run longer: the path of one batch is the same).
void BM_FanoutLatency(benchmark::State& state) {
  std::mutex mutex;
  std::map<int, Clock::time_point> sent;  // guarded by mutex
  std::atomic<int> next{0};
  auto market = Options(server::Role::Market);
  market.tickIntervalMs = 50;
  market.prices = [&](server::Market& m, int64_t now) {
    std::vector<server::MarketTick> ticks;
    auto i = m.FindByName("EURUSD");
    int k = ++next;
    if (!i || k > 2000) return ticks;
    {
      std::lock_guard lock(mutex);
      sent[k] = Clock::now();
    }
    m.SetQuote(*i, 1 + k / 10000.0, 1 + k / 10000.0 + 0.0002, now);
    ticks.push_back({*i, m.Current(*i)});
    return ticks;
  };
  Running m(market);
  const int sessions = 2;
  std::vector<std::unique_ptr<Running>> servers;
  servers.reserve(sessions);
  for (int s = 0; s < sessions; ++s) servers.push_back(std::make_unique<Running>(Options(server::Role::Session)));
  std::vector<std::vector<double>> latencies(sessions);
  std::vector<std::thread> readers;
  readers.reserve(sessions);
  std::atomic<bool> stop{false};
  for (int s = 0; s < sessions; ++s) {
    readers.emplace_back([&, s] {
      link::ServerConnection c;
      if (!c.Connect("127.0.0.1", servers[size_t(s)]->srv->Port()) || c.Login(s + 1, "bench") != link::Result::Ok)
        return;
      link::ConnectionChannel ch(c);
      bench::SubscribeToEverySymbol(ch);
      std::vector<core::TickRecord> ticks;
      while (!stop) {
        uint8_t message;
        if (!ch.Receive(&message, 1)) return;
        if (message == link::msg::kPushTicks) {
          if (link::ReadTickPacket(ch, ticks) < 0) return;
          auto at = Clock::now();
          for (const auto& t : ticks) {
            int k = int(std::lround((double(t.bid) - 1) * 10000));
            std::lock_guard lock(mutex);
            auto it = sent.find(k);
            if (it != sent.end() && k > 20)  // after everyone has subscribed
              latencies[size_t(s)].push_back(std::chrono::duration<double, std::milli>(at - it->second).count());
          }
        } else if (!bench::SkipOtherPush(ch, message)) {
          return;
        }
      }
    });
  }
  for (auto _ : state) {
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  stop = true;
  servers.clear();  // the sessions close their clients, which ends the readers
  for (auto& t : readers) t.join();
  for (int s = 0; s < sessions; ++s) {
    auto& v = latencies[size_t(s)];
    if (v.empty()) {
      state.SkipWithError("no ticks arrived");
      return;
    }
    std::sort(v.begin(), v.end());
    std::string name = "session" + std::to_string(s + 1);
    state.counters[name + "_p50_ms"] = v[v.size() / 2];
    state.counters[name + "_p99_ms"] = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    state.counters[name + "_samples"] = double(v.size());
  }
}
BENCHMARK(BM_FanoutLatency)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A port nothing listens on at this moment (the kernel's pick).
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// Arg: session servers behind HAProxy; 0 for one --role all process on SQLite behind it.
struct Behind {
  explicit Behind(int sessions) {
    std::vector<int> ports;
    if (sessions == 0) {
      server::ServerOptions o;
      o.port = 0;
      o.data = TheCluster().dir / "sqlite";
      o.historyDays = 2;
      o.alwaysOpen = true;
      o.log = false;
      o.proxyProtocol = true;
      servers.push_back(std::make_unique<Running>(o));
    } else {
      servers.push_back(std::make_unique<Running>(Options(server::Role::Market)));
      for (int s = 0; s < sessions; ++s) {
        auto o = Options(server::Role::Session);
        o.proxyProtocol = true;
        servers.push_back(std::make_unique<Running>(o));
      }
    }
    for (auto& r : servers)
      if (r->srv->Port()) ports.push_back(r->srv->Port());
    // Every client here comes from 127.0.0.1, which the packaged balance by source address would
    // send to one server: round robin spreads them.
    proxy = std::make_unique<server::HaproxyProcess>(TheCluster().dir, ports, FreePort(), "roundrobin");
    if (!proxy->ready()) Fail("haproxy did not start");
  }
  std::vector<std::unique_ptr<Running>> servers;
  std::unique_ptr<server::HaproxyProcess> proxy;
};

// Logins from 32 client threads at once, each a new connection: enough to keep 3 servers busy.
void BM_LoginsThroughHaproxy(benchmark::State& state) {
  Behind behind(int(state.range(0)));
  const int threads = 32, each = 250;
  for (auto _ : state) {
    std::atomic<int> failed{0};
    auto start = Clock::now();
    std::vector<std::thread> clients;
    clients.reserve(threads);
    for (int t = 0; t < threads; ++t)
      clients.emplace_back([&, t] {
        for (int i = 0; i < each; ++i) {
          link::ServerConnection c;
          if (!c.Connect("127.0.0.1", behind.proxy->port()) ||
              c.Login((t * each + i) % kAccounts + 1, "bench") != link::Result::Ok)
            ++failed;
        }
      });
    for (auto& c : clients) c.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["logins_per_s"] = threads * each / seconds;
    if (failed) state.SkipWithError("logins refused");
  }
}
BENCHMARK(BM_LoginsThroughHaproxy)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Market orders from 32 client threads, each on a connection of its own, as the trade dialogs send
// them: connect, login, order.
void BM_OrdersThroughHaproxy(benchmark::State& state) {
  Behind behind(int(state.range(0)));
  // The session servers' prices come from the market: wait for its first batch.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const int threads = 32, each = 125;
  for (auto _ : state) {
    std::atomic<int> failed{0};
    auto start = Clock::now();
    std::vector<std::thread> clients;
    clients.reserve(threads);
    for (int t = 0; t < threads; ++t)
      clients.emplace_back([&, t] {
        for (int i = 0; i < each; ++i) {
          link::ServerConnection c;
          int32_t account = (t * each + i) % kAccounts + 1;
          if (!c.Connect("127.0.0.1", behind.proxy->port()) || c.Login(account, "bench") != link::Result::Ok) {
            ++failed;
            continue;
          }
          link::ConnectionChannel ch(c);
          link::OrderRequest o;
          o.SetSymbol("AUDJPY");  // market execution: price 0
          o.SetVolume(1);
          o.SetType(i % 2);
          link::Requote q;
          if (link::OpenOrder(ch, &o, &q) != link::Result::Ok) ++failed;
        }
      });
    for (auto& c : clients) c.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["orders_per_s"] = threads * each / seconds;
    state.counters["refused"] = double(failed.load());
  }
}
BENCHMARK(BM_OrdersThroughHaproxy)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
