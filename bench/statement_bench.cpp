// A statement of 100,000 history records: built, rendered and written (both files, through the
// atomic rewrite) into a temporary folder; and the two renderings alone.
#include <benchmark/benchmark.h>

#include <cstdlib>  // mkdtemp
#include <filesystem>
#include <string>
#include <vector>

#include "core/Records.h"
#include "report/Statement.h"
#include "report/StatementCsv.h"
#include "report/StatementFiles.h"
#include "report/StatementHtml.h"

namespace {

constexpr int kRecords = 100000;

// Deterministic: a deposit, then trades on five symbols a few minutes apart, every 500th a
// balance operation and every 50th a deleted pending order; comments with quotes and commas.
std::vector<fw::core::TradeRecord> MakeHistory() {
  using R = fw::core::TradeRecord;
  static const char* const kSymbols[] = {"EURUSD", "GBPUSD", "USDJPY", "AUDJPY", "XAUUSD"};
  std::vector<R> out;
  out.reserve(kRecords);
  uint32_t seed = 777;
  // A linear congruential generator that relies on unsigned wrap-around. Callers shift the result
  // right by 16 because its low bits repeat after short cycles.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  int32_t time = 1577836800;  // 2020-01-01
  for (int i = 0; i < kRecords; ++i) {
    R r;
    r.SetI32(R::kTicket, 1000 + i);
    // Adds 60 to 659 seconds, as % binds before +. Even 100,000 of the longest steps stay within
    // int32_t.
    time += int32_t(60 + (next() >> 16) % 600);
    // Tested before the pending-order case, since every multiple of 500 is also one of 50: 200
    // records become balance operations and 1,800 pending orders.
    if (i % 500 == 0) {
      r.SetI16(R::kType, 6);
      r.SetI32(R::kOpenTime, time);
      r.SetF64(R::kProfit, i == 0 ? 100000.0 : 500.0);
      r.SetText(R::kComment, 32, "Deposit");
      out.push_back(r);
      continue;
    }
    r.SetText(R::kSymbol, 8, kSymbols[i % 5]);
    // Three digits for the two JPY symbols, at positions 2 and 3 of kSymbols, and five for the
    // others.
    r.SetI16(R::kDigits, i % 5 == 2 || i % 5 == 3 ? 3 : 5);
    r.SetI16(R::kType, int16_t(i % 50 == 0 ? 2 : i % 2));
    r.SetI32(R::kVolume, int32_t(10 + (next() >> 16) % 300));
    // Every trade lasts an hour, so many overlap while the close times still rise from record to
    // record.
    r.SetI32(R::kOpenTime, time - 3600);
    r.SetF64(R::kOpenPrice, 1.1 + (next() >> 16) % 1000 * 0.00001);
    r.SetI32(R::kCloseTime, time);
    r.SetF64(R::kClosePrice, 1.1 + (next() >> 16) % 1000 * 0.00001);
    r.SetF64(R::kCommission, -0.5);
    // The cast comes before the subtraction, which would wrap in unsigned arithmetic. Profits run
    // from -370.00 to 370.00 in steps of 0.37.
    r.SetF64(R::kProfit, i % 50 == 0 ? 0.0 : (int((next() >> 16) % 2001) - 1000) * 0.37);
    // The comma and the quotes make the CSV writer quote and the HTML writer escape, on one trade
    // in seven.
    r.SetText(R::kComment, 32, i % 7 == 0 ? "close by #1, \"hedge\"" : "");
    out.push_back(r);
  }
  return out;
}

void BM_StatementWrite100k(benchmark::State& state) {
  const auto history = MakeHistory();
  // mkdtemp fills in the X's in place and returns this same buffer, so dir is valid only while
  // pattern lives.
  char pattern[] = "/tmp/fw_statement_benchXXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (auto _ : state) {
    auto statement = fw::report::BuildStatement(history, fw::report::Range{});
    // An empty reason means that the files were written.
    const std::string reason = fw::report::WriteStatementFiles(dir, *statement, {100001, "127.0.0.1:1950"});
    if (!reason.empty()) state.SkipWithError(reason.c_str());
  }
  // The sizes must be read before the folder is removed; they are those of the last pass.
  state.counters["csv_bytes"] = double(std::filesystem::file_size(std::filesystem::path(dir) / "statement.csv"));
  state.counters["html_bytes"] = double(std::filesystem::file_size(std::filesystem::path(dir) / "statement.html"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StatementWrite100k)->Unit(benchmark::kMillisecond);

void BM_StatementRender100k(benchmark::State& state) {
  // Built once outside the loop, so that only the two renderings are timed.
  const auto statement = fw::report::BuildStatement(MakeHistory(), fw::report::Range{});
  for (auto _ : state) {
    benchmark::DoNotOptimize(fw::report::StatementCsv(*statement));
    benchmark::DoNotOptimize(fw::report::StatementHtml(*statement, {100001, ""}));
  }
}
BENCHMARK(BM_StatementRender100k)->Unit(benchmark::kMillisecond);

}  // namespace
