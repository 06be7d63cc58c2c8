// show-symbols and show-history: the securities files of an installation and one .hst file.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "FileChecks.h"
#include "Tool.h"
#include "core/Bar.h"
#include "core/Files.h"
#include "core/Records.h"
#include "history/HstFile.h"
#include "market/MarketWatchEntry.h"
#include "market/SecuritiesDatabase.h"

namespace fw::tool {
namespace {

// Two subcommands that print stored market data as text, then take their exit code from a separate
// check. ShowSymbols walks two arrays of fixed-size records, while ShowHistory streams one file
// bar by bar after its header. Each file is decoded here for the listing and then passed by path
// to CheckFile, whose result ExitFor turns into the returned code. TimeText serves both commands,
// turning seconds since 1970 into UTC text.
std::string TimeText(int32_t t) {
  std::time_t time = std::time_t(t);
  std::tm tm{};
  if (!gmtime_r(&time, &tm)) return std::to_string(t);
  // A 32-bit time falls between 1901 and 2038, so the text takes 19 characters plus the
  // terminator.
  char text[32];
  std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &tm);
  return text;
}

int ShowSymbols(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool show-symbols DIR\n");
    return 2;
  }
  auto profiles = std::filesystem::path(args[0]) / "profiles";
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

  auto sym = core::ReadFileBytes(profiles / "securities.sym",
                                 market::SecuritiesDatabase::kMaxSymbols * core::SymbolRecord::kSize);
  // Integer division drops a partial record at the end. A failed read gives 0, so the loop never
  // dereferences an empty sym.
  size_t symbols = sym ? sym->size() / core::SymbolRecord::kSize : 0;
  std::printf("securities.sym: %zu symbol(s)%s\n", symbols, sym ? "" : " (missing)");
  for (size_t i = 0; i < symbols; ++i) {
    core::SymbolRecord s(sym->data() + i * core::SymbolRecord::kSize);
    std::printf(
        "  %3zu %-11s index %d digits %d profit mode %d inverted %d trade %d execution %d contract %.2f "
        "tick value %.5f tick size %.5f\n",
        i, s.Name().c_str(), s.SymbolIndex(), s.Digits(), s.ProfitMode(), s.InvertedQuotes(), s.TradeAllowed(),
        s.ExecutionMode(), s.ContractSize(), s.TickValue(), s.TickSize());
    std::printf("      sessions");
    for (int d = 0; d < 7; ++d) std::printf(" %s %d-%d", kDays[d], s.SessionStart(d), s.SessionEnd(d));
    std::printf("\n");
  }

  auto dat = core::ReadFileBytes(profiles / "securities.dat",
                                 market::SecuritiesDatabase::kMaxEntries * market::MarketWatchEntry::kSize);
  size_t entries = dat ? dat->size() / market::MarketWatchEntry::kSize : 0;
  std::printf("securities.dat: %zu entr%s%s\n", entries, entries == 1 ? "y" : "ies", dat ? "" : " (missing)");
  static const char* const kDirections[] = {"rising", "falling", "unknown"};
  for (size_t i = 0; i < entries; ++i) {
    auto e = market::ReadMarketWatchEntry(dat->data() + i * market::MarketWatchEntry::kSize);
    // The direction comes from the file, so its range is checked before it indexes the table; 3 or
    // -1 prints "?".
    const char* direction = e.direction >= 0 && e.direction <= 2 ? kDirections[e.direction] : "?";
    // Clamped for use as a printf precision only: a stored 12 is still listed as 12, but its
    // prices get 8 decimals. A negative precision would be ignored by printf and give six
    // decimals.
    int digits = e.digits < 0 ? 0 : e.digits > 8 ? 8 : e.digits;
    // A zero time prints as "-" instead of 1970. The string from TimeText lives until the printf
    // call ends, so its c_str() stays valid.
    std::printf("  %3zu %-7s index %d digits %d %s time %s bid %.*f ask %.*f high %.*f low %.*f\n", i,
                e.Symbol().c_str(), e.symbolIndex, e.digits, direction, e.time ? TimeText(e.time).c_str() : "-", digits,
                e.bid, digits, e.ask, digits, e.high, digits, e.low);
  }
  const int symbolsExit =
      ExitFor("securities.sym", CheckFile(profiles / "securities.sym", market::SecuritiesDatabase::SymbolsFileProblem));
  const int watchExit = ExitFor(
      "securities.dat", CheckFile(profiles / "securities.dat", market::SecuritiesDatabase::MarketWatchFileProblem));
  // Bitwise or gives zero only when both codes are zero. Both checks have already run, so a
  // problem in the first file does not hide the second.
  return symbolsExit | watchExit;
}

int ShowHistory(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool show-history FILE.hst\n");
    return 2;
  }
  FILE* f = std::fopen(args[0].c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "cannot open %s\n", args[0].c_str());
    return 1;
  }
  uint8_t header[history::hst_layout::kHeaderSize];
  if (std::fread(header, 1, sizeof header, f) != sizeof header) {
    std::fclose(f);
    std::printf("%s: shorter than the 144-byte header (an empty series)\n", args[0].c_str());
    // The short file still goes through the check, which decides the exit code.
    return ExitFor(args[0], CheckFile(args[0], history::HstFileProblem));
  }
  auto h = history::ReadHstHeader(header);
  std::printf("version %d\ntext    \"%s\"\nsymbol  %s\nperiod  %d\n", h.version, h.text.c_str(), h.symbol.c_str(),
              h.period);
  uint8_t raw[core::bar_layout::kSize];
  size_t count = 0, invalid = 0;
  // One bar is held at a time. A partial bar at the end stops the loop and is neither listed nor
  // counted.
  while (std::fread(raw, 1, sizeof raw, f) == sizeof raw) {
    core::Bar b = core::ReadBar(raw);
    bool valid = history::IsValidBar(b);
    if (!valid) ++invalid;
    std::printf("  %5zu %s  O %.5f  H %.5f  L %.5f  C %.5f  V %d%s\n", count++, TimeText(b.time).c_str(), b.open,
                b.high, b.low, b.close, b.volume, valid ? "" : "  invalid");
  }
  std::fclose(f);
  std::printf("%zu bar(s), %zu invalid%s\n", count, invalid,
              count > history::kFileBars ? "; the terminal loads the newest 512" : "");
  return ExitFor(args[0], CheckFile(args[0], history::HstFileProblem));
}

// The macro defines a static object whose constructor registers the command before main runs. Its
// name contains the line number, so two registrations cannot share a line.
FW_TOOL_COMMAND("show-symbols", "DIR", ShowSymbols);
FW_TOOL_COMMAND("show-history", "FILE.hst", ShowHistory);

}  // namespace
}  // namespace fw::tool
