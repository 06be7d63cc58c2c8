// The session thread's work per tick packet: ApplyTicks (with AddTick into the open series) and
// the trade-price hand-off to RepriceTrades. 200 symbols, 30 shown, 16 open series, 50 trades.
// Counters: allocations and journal lines per tick record (both should stay near zero).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>

#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "history/HistoryCenter.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TickPriceHandOff.h"
#include "trading/TradeTable.h"

// Counts every operator new of the program; the benchmark reads the difference over its loop.
// GCC takes the replaced operators for a mismatched pair where it inlines them.
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// One count per thread: allocations made by other threads stay out of the benchmark's figure, and
// the increment needs no atomic.
thread_local size_t t_allocations = 0;
}
void* operator new(size_t n) {
  // Counted before malloc is called, so a failed request counts too.
  ++t_allocations;
  // malloc(0) may return null, which would be mistaken for a lack of memory, so a size of 0 asks
  // for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
// Every form of delete used with the operators above has to end in free, because the memory comes
// from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace fw;

constexpr int kSymbols = 200;
constexpr int kShown = 30;
constexpr int kTrades = 50;
constexpr int32_t kStart = 1704067200;

// Gives each index below kSymbols a distinct six-letter name. From 8 on, two letters count in base
// 26 and the X keeps the name apart from the majors: i = 30 gives B, E, X and GBP, so BEXGBP.
std::string SymbolName(int i) {
  static const char* const kMajors[] = {"EURUSD", "GBPUSD", "USDJPY", "USDCHF", "AUDUSD", "EURGBP", "EURJPY", "GBPJPY"};
  if (i < 8) return kMajors[i];
  static const char* const kQuotes[] = {"USD", "JPY", "GBP", "CHF"};
  std::string name = {char('A' + i / 26 % 26), char('A' + i % 26), 'X'};
  return name + kQuotes[i % 4];
}

// The member order matters: center and table are built on db, so db must be constructed before
// them and destroyed after them.
struct Stores {
  std::filesystem::path folder;
  market::SecuritiesDatabase db;
  history::HistoryCenter center;
  trading::TradeTable table;

  explicit Stores(const std::filesystem::path& f) : folder(f), db(f / "profiles"), center(db, f / "bases"), table(db) {}
};

std::filesystem::path MakeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fwbench.XXXXXX").string();
  // Replaces the X's inside pattern itself, so the path may be copied only afterwards.
  if (!mkdtemp(pattern.data())) std::abort();
  std::filesystem::path p = pattern;
  for (const char* sub : {"profiles", "bases", "logs"}) std::filesystem::create_directory(p / sub);
  core::SetInstallFolder(p);
  return p;
}

void BM_TickPath(benchmark::State& state) {
  const int perPacket = int(state.range(0));
  auto folder = MakeFolder();
  {
    Stores s(folder);
    std::vector<core::SymbolRecord> symbols;
    for (int i = 0; i < kSymbols; ++i) {
      core::SymbolRecord r;
      r.SetText(core::SymbolRecord::kName, 12, SymbolName(i));
      r.SetI32(core::SymbolRecord::kSymbolIndex, 1000 + i);
      r.SetI32(core::SymbolRecord::kDigits, i % 4 == 1 ? 2 : 4);
      r.SetF64(core::SymbolRecord::kContractSize, 100000.0);
      symbols.push_back(r);
    }
    s.db.ReplaceSymbols(symbols);
    // ApplyTicks below is given only the database, so the open series get their ticks through this
    // connection, which must exist before the first packet.
    history::ConnectTicks(s.db, s.center);
    trading::ConnectTradeSymbols(s.db, s.table);
    for (int i = 0; i < kShown; ++i) s.db.ShowSymbol(SymbolName(i));
    const int32_t periods[] = {1, 5, 15, 30, 60, 240, 1440, 10080};
    // Eight periods on each of two symbols, both among the shown ones: i = 5 opens USDJPY (index
    // 2) with period 15.
    for (int i = 0; i < 16; ++i) s.center.OpenSeries(SymbolName(i % 2 == 0 ? 0 : 2), periods[i / 2]);
    std::vector<core::TradeRecord> trades;
    for (int i = 0; i < kTrades; ++i) {
      core::TradeRecord t;
      t.SetI32(core::TradeRecord::kTicket, 5000 + i);
      // The 50 trades go round the 30 shown symbols, so the first 20 symbols have two trades and
      // the other ten have one.
      t.SetText(core::TradeRecord::kSymbol, 8, SymbolName(i % kShown));
      t.SetI16(core::TradeRecord::kType, int16_t(i % 6));
      t.SetI32(core::TradeRecord::kVolume, 100);
      t.SetF64(core::TradeRecord::kOpenPrice, 1.0 + 0.01 * (i % 7));
      trades.push_back(t);
    }
    s.table.SetTrades(trades.data(), kTrades);

    // A tick stream over the shown symbols with a few hidden ones; time moves on by a second
    // every 64 records (between packets), so bars open and close as in a busy market.
    std::mt19937 rng(7);
    // Made in advance, so that random numbers cost nothing inside the timed loop. The fixed seed
    // gives every run the same stream.
    std::vector<core::TickRecord> stream(1 << 16);
    std::vector<double> price(kSymbols, 1.2);
    for (core::TickRecord& record : stream) {
      // About one record in ten is for a hidden symbol, with an index from 30 to 199.
      int sym = rng() % 10 == 0 ? kShown + int(rng() % (kSymbols - kShown)) : int(rng() % kShown);
      // Each price walks by -0.0001, 0 or +0.0001; the cast keeps the subtraction from wrapping in
      // unsigned arithmetic.
      price[size_t(sym)] += (int(rng() % 3) - 1) * 0.0001;
      record = {int16_t(1000 + sym), 0, float(price[size_t(sym)]), float(price[size_t(sym)] + 0.0003)};
    }
    size_t journalLines = 0;
    core::Journal::Instance().SetTap([&](int, const std::string&) { ++journalLines; });

    // Room for the largest packet size registered below, allocated before the count starts.
    std::vector<core::PriceUpdate> scratch(255);
    std::vector<core::TickRecord> packet(static_cast<size_t>(perPacket));
    size_t at = 0;
    int64_t records = 0;
    int32_t now = kStart;
    // Read after all the setup, so that only allocations made in the loop are counted.
    size_t allocationsBefore = t_allocations;
    for (auto _ : state) {
      for (auto& r : packet) {
        r = stream[at];
        r.time = now;
        // Starts the stream again at its end, even in the middle of a packet.
        if (++at == stream.size()) at = 0;
      }
      records += perPacket;
      // Sets the time for the next packet; a packet's records all share one time. With 255 records
      // per packet the second is stamped kStart + 3 and the third kStart + 7.
      now = kStart + int32_t(records / 64);
      s.db.ApplyTicks(packet.data(), perPacket);
      trading::HandOffTickPrices(s.db, s.table, packet.data(), perPacket, scratch);
    }
    size_t allocations = t_allocations - allocationsBefore;
    // The tap refers to the local journalLines, so it must be removed before this block ends.
    core::Journal::Instance().SetTap(nullptr);
    state.SetItemsProcessed(records);
    state.counters["allocs_per_record"] = benchmark::Counter(double(allocations) / double(records ? records : 1));
    state.counters["journal_lines"] = benchmark::Counter(double(journalLines));
  }
  // Comes after the inner block, so the stores are destroyed before their folder is deleted.
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_TickPath)->Arg(1)->Arg(8)->Arg(32)->Arg(255);

}  // namespace
