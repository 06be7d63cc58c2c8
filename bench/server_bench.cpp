// fernwright-server: tick records delivered per second to 1, 10 and 100 live sessions, and
// logins per second, over loopback against a server running in this process.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

#include "LiveFeed.h"
#include "Server.h"
#include "link/ConnectionChannel.h"
#include "link/MessageBytes.h"
#include "link/PushReaders.h"
#include "link/Requests.h"
#include "link/ServerConnection.h"
#include "link/TradeRequests.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

using namespace fw;

// fernwright-server in this process: accounts 1 to 200 (password "bench") in a temporary data
// folder, two days of history, ticks every 10 ms.
struct BenchServer {
  // The comma expression writes the accounts into the folder before the path is handed to
  // TestServer, so the server finds them when it starts.
  explicit BenchServer(const std::function<void(server::ServerOptions&)>& adjust)
      : server((server::AddAccounts(data.path(), 1, 200, "bench", 1000000), data.path()),
               [&adjust](server::ServerOptions& o) {
                 o.historyDays = 2;
                 o.tickIntervalMs = 10;
                 o.log = false;
                 // Runs last, so a benchmark's own settings override the ones above.
                 adjust(o);
               }) {
    // Without a server there is nothing to measure, and the clients would have no port to use.
    if (!server.started()) std::abort();
  }
  int Port() const { return server.port(); }
  // Must stay declared before server: the server's initialiser uses its path, and members are
  // destroyed in reverse order, so the folder outlives the server.
  test::TempDir data;
  server::TestServer server;
};

// Each session subscribes to every symbol and counts the tick records it reads.
void BM_TicksToSessions(benchmark::State& state) {
  const int sessions = int(state.range(0));
  BenchServer running([](server::ServerOptions& o) { o.tickRate = 100000; });
  // Shared by all readers and never reset, so it sums over sessions: one tick delivered to 100
  // sessions counts as 100.
  std::atomic<long> records{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  readers.reserve(size_t(sessions));
  std::atomic<int> ready{0};
  for (int s = 0; s < sessions; ++s) {
    // s is copied because the loop goes on changing it; the rest is captured by reference and
    // outlives the threads, which are joined below.
    readers.emplace_back([&, s] {
      link::ServerConnection c;
      if (!c.Connect("127.0.0.1", running.Port()) || c.Login(s + 1, "bench") != link::Result::Ok) return;
      link::ConnectionChannel ch(c);
      bench::SubscribeToEverySymbol(ch);
      ++ready;
      std::vector<core::TickRecord> ticks;
      while (!stop) {
        uint8_t m;
        if (!ch.Receive(&m, 1)) return;
        // The code byte is followed by a body that must be read to its end, or the next byte would
        // not be a message code.
        if (m == link::msg::kPushTicks) {
          int n = link::ReadTickPacket(ch, ticks);
          if (n > 0) records += n;
        } else if (!bench::SkipOtherPush(ch, m)) {
          return;
        }
      }
    });
  }
  while (ready < sessions) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (auto _ : state) {
    // Records counted while the sessions were still subscribing are left out by taking the
    // difference.
    long before = records;
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Measured rather than taken as 2, since a sleep may last longer than asked.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["ticks_per_s"] = double(records - before) / seconds;
  }
  // The flag is tested only between messages, so the server is stopped before the joins to end
  // reads that are still waiting.
  stop = true;
  running.server.Stop();
  for (auto& t : readers) t.join();
}
BENCHMARK(BM_TicksToSessions)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_Logins(benchmark::State& state) {
  BenchServer running([](server::ServerOptions& o) { o.tickRate = 10; });
  int32_t n = 0;
  for (auto _ : state) {
    // Destroyed at the end of each pass, so closing the connection is part of the measured time.
    link::ServerConnection c;
    c.Connect("127.0.0.1", running.Port());
    // Accounts are used in turn: n = 199 logs in as 200, n = 200 as 1 again.
    if (c.Login(n % 200 + 1, "bench") != link::Result::Ok) state.SkipWithError("login refused");
    ++n;
  }
  state.counters["logins_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time, because waiting for the server's threads uses no CPU time in this one.
BENCHMARK(BM_Logins)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One market order per short connection, as the trade dialogs send them: connect, login, order.
void BM_Orders(benchmark::State& state) {
  BenchServer running([](server::ServerOptions& o) { o.tickRate = 10; });
  int32_t n = 0;
  for (auto _ : state) {
    link::ServerConnection c;
    c.Connect("127.0.0.1", running.Port());
    if (c.Login(n % 200 + 1, "bench") != link::Result::Ok) state.SkipWithError("login refused");
    link::ConnectionChannel ch(c);
    link::OrderRequest o;
    o.SetSymbol("AUDJPY");  // market execution: price 0
    o.SetVolume(1);
    // Types 0 and 1 alternate. As 200 is even, an account keeps its type: n = 0, 200 and 400 are
    // all account 1 with type 0.
    o.SetType(n % 2);
    link::Requote q;
    if (link::OpenOrder(ch, &o, &q) != link::Result::Ok) state.SkipWithError("order refused");
    ++n;
  }
  state.counters["orders_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Orders)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
