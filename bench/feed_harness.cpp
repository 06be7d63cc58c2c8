// The live feed measured from outside: a scripted server pushes ticks at a fixed rate to the real
// terminal (offscreen, FW_PAINT_PROBE on) and keeps the send time of every tick; the terminal's
// probe says when each new price was painted. Per rate: tick-to-paint latency, the paints, the
// UI thread's longest heartbeat gap, CPU and RSS of the terminal, start to first paint, and the
// time from SIGTERM to exit with the files checked afterwards. Run by hand (scripts/feed-harness).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/Records.h"
#include "core/ServerSettings.h"
#include "link/ServerReplies.h"
#include "market/SecuritiesDatabase.h"
#include "support/FakeServer.h"
#include "support/ServerProcess.h"
#include "support/SymbolFixtures.h"

namespace {

using namespace fw;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kAccount = 7001;
constexpr const char* kPassword = "probe77";
// The four symbols an empty Market Watch gets after the first login, all with 4 digits (the
// most a price keeps).
const char* const kSymbols[] = {"EURUSD", "GBPUSD", "USDJPY", "USDCHF"};
constexpr int kSymbolCount = 4;
// A tick's price carries its sequence number within its symbol: bid = 10 + seq / 10000. A float
// keeps four decimals apart below 512, so at most this many ticks per symbol.
constexpr int64_t kMaxSeq = 4'900'000;
constexpr int kPerPacket = 250;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The flooding server: after the session's login, symbols and account, ticks at `rate` per second,
// each packet stamped as it is handed to the socket.
class TickServer {
 public:
  TickServer(int64_t rate, int64_t maxPerSymbol)
      : rate_(rate),
        sendNs_(kSymbolCount, std::vector<int64_t>(size_t(maxPerSymbol), 0)),
        server_([this](session::test::Peer& peer, int) { Serve(peer); }) {}
  ~TickServer() { stop_ = true; }

  int Port() const { return server_.port(); }
  bool Started() const { return startNs_.load() != 0; }
  int64_t StartNs() const { return startNs_.load(); }
  int64_t Sent() const { return sent_.load(); }
  void Stop() { stop_ = true; }
  // When the tick `seq` of symbol `s` was sent, 0 when it was not.
  int64_t SendNs(int s, int64_t seq) const {
    if (s < 0 || s >= kSymbolCount || seq < 0 || size_t(seq) >= sendNs_[size_t(s)].size()) return 0;
    return sendNs_[size_t(s)][size_t(seq)];
  }

 private:
  void Serve(session::test::Peer& peer) {
    std::vector<core::SymbolRecord> symbols;
    symbols.reserve(kSymbolCount);
    for (int i = 0; i < kSymbolCount; ++i) symbols.push_back(test::MakeSymbol(kSymbols[i], i + 1, 4));
    if (!session::test::ServeSessionStart(peer, kAccount, kPassword, symbols, "Harness", 10000.0)) return;
    Flood(peer);
    // Keep the connection until the terminal goes, so that it does not reconnect mid-run.
    if (!stop_) peer.DrainUntilClosed();
  }

  void Flood(session::test::Peer& peer) {
    const int64_t start = NowNs();
    startNs_ = start;
    if (rate_ <= 0) return;
    std::vector<core::TickRecord> packet;
    packet.reserve(kPerPacket);
    int64_t sent = 0;
    const int64_t limit = int64_t(sendNs_[0].size()) * kSymbolCount;
    while (!stop_ && sent < limit) {
      const int64_t due = std::min(limit, int64_t(double(NowNs() - start) * 1e-9 * double(rate_)));
      if (sent >= due) {
        // Until the next tick is due: a poll every 200 us would take the processor from the
        // terminal it measures (this machine has two).
        const int64_t next = start + int64_t(double(sent + 1) * 1e9 / double(rate_));
        std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(next)));
        continue;
      }
      const int n = int(std::min<int64_t>(kPerPacket, due - sent));
      // Newest first: the terminal applies a packet's records from the last to the first, so
      // the newest price of each symbol is the one left standing.
      packet.assign(size_t(n), {});
      const int32_t seconds = int32_t(std::time(nullptr));
      for (int j = 0; j < n; ++j) {
        const int64_t k = sent + n - 1 - j;
        const int s = int(k % kSymbolCount);
        const int64_t seq = k / kSymbolCount;
        const float bid = float(10.0 + double(seq) * 1e-4);
        packet[size_t(j)] = {int16_t(s + 1), seconds, bid, bid + 0.0002f};
      }
      const int64_t stamp = NowNs();
      for (int j = 0; j < n; ++j) {
        const int64_t k = sent + j;
        sendNs_[size_t(k % kSymbolCount)][size_t(k / kSymbolCount)] = stamp;
      }
      // A failed send is the terminal going away (or not reading for 5 s).
      if (!peer.Send(link::BuildTickPush(packet))) return;
      sent += n;
      sent_ = sent;
    }
  }

  const int64_t rate_;
  std::vector<std::vector<int64_t>> sendNs_;  // written by the server thread before the send
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> startNs_{0};
  std::atomic<int64_t> sent_{0};
  session::test::FakeServer server_;  // last: its thread uses the members above
};

struct ProcSample {
  double cpuSeconds = 0;
  double rssMb = 0;
};

ProcSample Sample(pid_t pid) {
  ProcSample out;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields from the state (3rd) on: utime is the 14th, stime the 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    out.cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) out.rssMb = std::stod(line.substr(6)) / 1024.0;
  return out;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  // Nearest rank.
  const double rank = std::ceil(p * double(v.size()));
  return v[size_t(std::clamp(rank, 1.0, double(v.size()))) - 1];
}

struct RunResult {
  int64_t rate = 0;
  double achieved = 0;
  size_t paints = 0;
  double p50 = NAN, p99 = NAN, max = NAN;
  double heartbeatGapMs = NAN;
  double cpuPercent = 0;
  double rssAt2 = 0, rssAt10 = 0, rssMax = 0;
  double firstPaintMs = NAN;
  double exitMs = NAN;
  std::string files;
};

pid_t StartTerminal(const fs::path& terminal, const fs::path& dir, int chartPanes = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chartPanes >= 0) setenv("FW_PROBE_CHART", std::to_string(chartPanes).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("FW_PAINT_PROBE", (dir / "probe.txt").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const std::string out = (dir / "terminal.out").string();
  FILE* f = std::freopen(out.c_str(), "w", stdout);
  if (f) dup2(fileno(stdout), 2);
  const std::string data = "--data=" + dir.string();
  execl(terminal.c_str(), terminal.c_str(), data.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// Whether the files the shutdown writes are there and read back.
std::string CheckFiles(const fs::path& dir, bool priced) {
  std::string bad;
  const fs::path profiles = dir / "profiles";
  const core::ServerSettings s = core::LoadServerSettings(profiles / "server.ini");
  if (s.Account() != kAccount) bad += " server.ini";
  market::SecuritiesDatabase db(profiles);
  db.LoadSymbols();
  if (db.SymbolCount() != kSymbolCount) bad += " securities.sym";
  db.LoadMarketWatch();
  market::MarketWatchEntry e;
  if (!db.FindEntry("EURUSD", e) || (priced && e.bid < 10.0)) bad += " securities.dat";
  bool journal = false;
  std::error_code ec;
  for (const auto& log : fs::directory_iterator(dir / "logs", ec))
    if (log.path().extension() == ".log" && fs::file_size(log.path()) > 0) journal = true;
  if (!journal) bad += " journal";
  return bad.empty() ? "ok" : "BAD:" + bad;
}

RunResult Run(const fs::path& terminal, int64_t rate, int seconds, bool keep) {
  RunResult r;
  r.rate = rate;
  char pattern[] = "/tmp/fw-feed-harness.XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  const fs::path dir = pattern;
  fs::create_directories(dir / "profiles");
  fs::create_directories(dir / "config");

  const int64_t perSymbol = std::min<int64_t>(kMaxSeq, rate * (seconds + 10) / kSymbolCount + 1);
  TickServer server(rate, perSymbol);
  core::ServerSettings settings;
  settings.SetHost("127.0.0.1");
  settings.SetPort(server.Port());
  settings.SetAccount(kAccount);
  settings.SetPassword(kPassword);
  core::SaveServerSettings(settings, dir / "profiles" / "server.ini", std::time(nullptr));

  std::fflush(stdout);  // the child would write the parent's buffered lines again
  const int64_t startNs = NowNs();
  const pid_t pid = StartTerminal(terminal, dir);
  for (int i = 0; i < 3000 && !server.Started(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!server.Started()) {
    std::fprintf(stderr, "harness: the terminal did not log in (see %s)\n", dir.c_str());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return r;
  }
  const ProcSample begin = Sample(pid);
  const int64_t floodStart = server.StartNs();
  for (int s = 1; s <= seconds; ++s) {
    std::this_thread::sleep_until(Clock::time_point(std::chrono::nanoseconds(floodStart + int64_t(s) * 1'000'000'000)));
    const ProcSample now = Sample(pid);
    r.rssMax = std::max(r.rssMax, now.rssMb);
    if (s == 2) r.rssAt2 = now.rssMb;
    if (s == seconds) r.rssAt10 = now.rssMb;
  }
  const ProcSample end = Sample(pid);
  const int64_t floodEnd = NowNs();
  r.cpuPercent = 100.0 * (end.cpuSeconds - begin.cpuSeconds) / (double(floodEnd - floodStart) * 1e-9);
  r.achieved = double(server.Sent()) / (double(floodEnd - floodStart) * 1e-9);

  const int64_t termNs = NowNs();
  kill(pid, SIGTERM);
  int status = 0;
  bool exited = false;
  for (int i = 0; i < 60000 && !exited; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) exited = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (exited) {
    r.exitMs = double(NowNs() - termNs) * 1e-6;
    r.files = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CheckFiles(dir, rate > 0) : "BAD: exit status";
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    r.files = "BAD: no exit within 60 s";
  }
  server.Stop();

  std::ifstream probe(dir / "probe.txt");
  std::string kind;
  std::vector<double> latencies;
  int64_t lastBeat = 0;
  double gap = 0;
  while (probe >> kind) {
    long long ns = 0;
    probe >> ns;
    if (kind == "F") {
      r.firstPaintMs = double(ns - startNs) * 1e-6;
    } else if (kind == "H") {
      if (ns >= floodStart && ns <= termNs && lastBeat) gap = std::max(gap, double(ns - lastBeat) * 1e-6);
      lastBeat = ns;
    } else if (kind == "P") {
      std::string symbol, bid;
      probe >> symbol >> bid;
      const int s = int(std::find(std::begin(kSymbols), std::end(kSymbols), symbol) - std::begin(kSymbols));
      const int64_t seq = std::llround((std::atof(bid.c_str()) - 10.0) * 1e4);
      const int64_t sent = server.SendNs(s, seq);
      if (sent == 0 || ns < sent || ns > termNs) continue;
      latencies.push_back(double(ns - sent) * 1e-6);
    }
  }
  r.paints = latencies.size();
  r.p50 = Percentile(latencies, 0.5);
  r.p99 = Percentile(latencies, 0.99);
  r.max = latencies.empty() ? NAN : *std::max_element(latencies.begin(), latencies.end());
  r.heartbeatGapMs = gap;
  if (!keep) fs::remove_all(dir);
  else std::fprintf(stderr, "harness: kept %s\n", dir.c_str());
  return r;
}

// The terminal against the demo server (history, ticks of its own) for `seconds`, with a chart
// of `panes` indicators opened at the first prices or none (-1): its RSS then.
void RunDemo(const fs::path& terminal, const fs::path& serverProgram, int panes, int seconds) {
  char pattern[] = "/tmp/fw-feed-harness.XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  const fs::path dir = pattern;
  fs::create_directories(dir / "profiles");
  fs::create_directories(dir / "config");
  std::fflush(stdout);
  test::ServerProcess server(test::ServerProcess::Serving{{{std::to_string(kAccount), kPassword}},
                                                          {"--always-open"},
                                                          serverProgram.string(),
                                                          (dir / "server.out").string()});
  if (!server.Started()) {
    std::fprintf(stderr, "harness: the demo server did not start (see %s)\n", dir.c_str());
    return;
  }
  core::ServerSettings settings;
  settings.SetHost("127.0.0.1");
  settings.SetPort(server.Port());
  settings.SetAccount(kAccount);
  settings.SetPassword(kPassword);
  core::SaveServerSettings(settings, dir / "profiles" / "server.ini", std::time(nullptr));
  const pid_t pid = StartTerminal(terminal, dir, panes);
  double rssMax = 0;
  for (int s = 0; s < seconds; ++s) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    rssMax = std::max(rssMax, Sample(pid).rssMb);
  }
  const double rss = Sample(pid).rssMb;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  server.Stop();
  std::ifstream probe(dir / "probe.txt");
  std::string line;
  int shownPanes = -1;
  bool priced = false;
  while (std::getline(probe, line)) {
    if (line.rfind("C ", 0) == 0) shownPanes = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
    if (line.rfind("P ", 0) == 0 && line.find(" 0.0") == std::string::npos) priced = true;
  }
  std::printf("demo server, %s: RSS %.1f MB after %d s (max %.1f)%s\n",
              panes < 0 ? "no chart" : ("chart with " + std::to_string(shownPanes) + " indicators").c_str(), rss,
              seconds, rssMax, priced ? "" : ", NO PRICES SEEN");
  std::fflush(stdout);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: fw_feed_harness TERMINAL [--rates R1,R2,...] [--seconds N] [--keep] [--demo-server PATH]\n"
                 "  rates in ticks per second (0: connected, no ticks); default 0,1000,100000,1000000\n"
                 "  --demo-server: also the RSS against that server without a chart and with a chart of 5\n"
                 "  indicators\n");
    return 2;
  }
  const fs::path terminal = fs::absolute(argv[1]);
  std::vector<int64_t> rates = {0, 1000, 100000, 1000000};
  int seconds = 10;
  bool keep = false;
  fs::path demoServer;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--demo-server") && i + 1 < argc) demoServer = fs::absolute(argv[++i]);
    else if (!std::strcmp(argv[i], "--rates") && i + 1 < argc) {
      rates.clear();
      std::stringstream list(argv[++i]);
      std::string item;
      while (std::getline(list, item, ',')) rates.push_back(std::stoll(item));
    } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
      seconds = std::max(3, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--keep")) {
      keep = true;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  std::printf("%9s %10s %7s %8s %8s %8s %8s %6s %7s %7s %7s %9s %8s %s\n", "rate/s", "sent/s", "paints", "p50 ms",
              "p99 ms", "max ms", "UIgap ms", "CPU %", "RSS@2s", "RSS@end", "RSSmax", "1st paint", "exit ms", "files");
  for (int64_t rate : rates) {
    const RunResult r = Run(terminal, rate, seconds, keep);
    std::printf("%9lld %10.0f %7zu %8.2f %8.2f %8.2f %8.1f %6.1f %7.1f %7.1f %7.1f %9.1f %8.1f %s\n", (long long)r.rate,
                r.achieved, r.paints, r.p50, r.p99, r.max, r.heartbeatGapMs, r.cpuPercent, r.rssAt2, r.rssAt10,
                r.rssMax, r.firstPaintMs, r.exitMs, r.files.c_str());
    std::fflush(stdout);
  }
  if (!demoServer.empty()) {
    RunDemo(terminal, demoServer, -1, seconds);
    RunDemo(terminal, demoServer, 5, seconds);
  }
  return 0;
}
