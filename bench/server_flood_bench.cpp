// fernwright-server under clients that flood it with history requests and never read: the
// longest wait of a well-behaved live session for its ticks, and the memory the process holds.
// A program of its own (fw_server_flood_bench): each case runs seconds of real time on loopback.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "WatchedSession.h"
#include "link/ConnectionChannel.h"
#include "link/RequestBytes.h"
#include "link/ServerConnection.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

using namespace fw;
// fernwright-server in this process with accounts 1 to 200 (password "bench"): two years of hourly
// history, ticks pushed every 100 ms.
struct FloodedServer {
  FloodedServer()
      : server((server::AddAccounts(data.path(), 1, 200, "bench", 1000000), data.path()), [](server::ServerOptions& o) {
          o.historyDays = 730;
          o.tickRate = 400;
          o.tickIntervalMs = 100;
          o.log = false;
        }) {
    if (!server.started()) std::abort();
  }
  int Port() const { return server.port(); }
  test::TempDir data;
  server::TestServer server;
};

// A logged-in connection that sends about 2 KB of history requests at once and never reads.
std::unique_ptr<link::ServerConnection> Flooder(int port, int32_t account) {
  auto c = std::make_unique<link::ServerConnection>();
  if (!c->Connect("127.0.0.1", port) || c->Login(account, "bench") != link::Result::Ok) return nullptr;
  std::vector<uint8_t> burst;
  const char* symbols[] = {"EURUSD", "GBPUSD", "USDJPY", "USDCHF"};
  const int32_t periods[] = {1, 60, 240, 1440};
  for (int k = 0; k < 120; ++k) {
    const auto bytes = link::RequestBytes(link::HistoryRequest{symbols[k % 4], periods[(k / 4) % 4], 0}).Bytes();
    burst.insert(burst.end(), bytes.begin(), bytes.end());
  }
  link::ConnectionChannel ch(*c);
  if (!ch.Send(burst.data(), long(burst.size()))) return nullptr;
  return c;
}

double RssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

// Arg: how many flooding clients run beside the watched session for three seconds.
void BM_TickGapUnderHistoryFlood(benchmark::State& state) {
  FloodedServer running;
  server::WatchedSession watched(running.Port(), 1, "bench");
  if (!watched.ready()) return state.SkipWithError("watched session failed");
  for (auto _ : state) {
    watched.ResetGap();
    std::vector<std::unique_ptr<link::ServerConnection>> flooders;
    flooders.reserve(size_t(state.range(0)));
    for (int i = 0; i < state.range(0); ++i) flooders.push_back(Flooder(running.Port(), 2 + i));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    state.counters["longest_tick_gap_ms"] = watched.LongestGapMs();
  }
  if (!watched.ready()) state.SkipWithError("watched session ended");
}
BENCHMARK(BM_TickGapUnderHistoryFlood)->Arg(0)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

// The process's resident memory (server and clients) once 30 non-reading flooders have settled.
void BM_MemoryWithClientsThatNeverRead(benchmark::State& state) {
  FloodedServer running;
  double before = RssMb();
  for (auto _ : state) {
    std::vector<std::unique_ptr<link::ServerConnection>> flooders;
    flooders.reserve(30);
    for (int i = 0; i < 30; ++i) flooders.push_back(Flooder(running.Port(), 2 + i));
    std::this_thread::sleep_for(std::chrono::seconds(4));
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_mb"] = RssMb();
  }
}
BENCHMARK(BM_MemoryWithClientsThatNeverRead)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
