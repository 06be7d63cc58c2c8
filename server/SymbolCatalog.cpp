/*
 * Produces the list of tradable symbols, from a table in the code or from a text file, and turns
 * an entry into the record sent to clients. Both sources start from the defaults of SymbolInfo and
 * overwrite what differs, with DaySession narrowing the trading hours. The order of the list
 * matters, because a symbol's index in the record is its position plus one. InSession then answers
 * from the stored hours whether a symbol trades at a given time.
 */
#include "SymbolCatalog.h"

#include <fstream>
#include <sstream>

namespace fw::server {
namespace {

using core::ExecutionMode;
using core::ProfitMode;

// Gives the currency pair defaults; callers that build metals, shares or indices from it must then
// set their own profit mode, contract size and volatility.
SymbolInfo Forex(const char* name, int digits, double price, double spread,
                 ExecutionMode exec = ExecutionMode::Instant) {
  SymbolInfo s;
  s.name = name;
  s.digits = digits;
  s.price = price;
  s.spread = spread;
  s.executionMode = exec;
  s.volatility = 0.0012;
  return s;
}

// Works on a copy and sets indices 1 to 5, Monday to Friday. Sunday and Saturday keep what the
// symbol had, which is closed by default.
SymbolInfo DaySession(SymbolInfo s, int32_t start, int32_t end) {
  for (int d = 1; d <= 5; ++d) {
    s.sessionStart[d] = start;
    s.sessionEnd[d] = end;
  }
  return s;
}

}  // namespace

bool SymbolInfo::InSession(int64_t t) const {
  // Rounds down for times before 1970 as well, so the minute is never negative. For t = -1 the day
  // is -1, the weekday 3 (Wednesday) and the minute 1439.
  int64_t day = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  int weekday = int(((day + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  int32_t minute = int32_t((t - day * 86400) / 60);
  return minute >= sessionStart[weekday] && minute < sessionEnd[weekday];
}

std::vector<SymbolInfo> BuiltinSymbols() {
  std::vector<SymbolInfo> v = {
      Forex("EURUSD", 4, 1.0850, 0.0002),
      Forex("GBPUSD", 4, 1.2650, 0.0003),
      Forex("USDJPY", 2, 148.50, 0.03),
      Forex("USDCHF", 4, 0.8820, 0.0003),
      Forex("AUDUSD", 4, 0.6550, 0.0003),
      Forex("USDCAD", 4, 1.3550, 0.0003),
      Forex("NZDUSD", 4, 0.6050, 0.0004),
      Forex("EURGBP", 4, 0.8580, 0.0003),
      Forex("EURJPY", 2, 161.10, 0.04),
      Forex("GBPJPY", 2, 187.80, 0.05, ExecutionMode::Request),
      Forex("EURCHF", 4, 0.9570, 0.0003),
      Forex("AUDJPY", 2, 97.30, 0.04, ExecutionMode::Market),
      Forex("EURAUD", 4, 1.6560, 0.0005, ExecutionMode::Request),
      Forex("GBPCHF", 4, 1.1160, 0.0005),
      Forex("CHFJPY", 2, 168.40, 0.05, ExecutionMode::Market),
      Forex("USDSEK", 4, 10.4500, 0.0030),
  };
  // USDSEK is the last entry at this point, so this must stay ahead of the push_back calls below.
  // The trade engine swaps bid and ask for an inverted symbol.
  v.back().inverted = 1;

  SymbolInfo gold = Forex("XAUUSD", 2, 2030.00, 0.40);
  gold.profitMode = ProfitMode::Cfd;
  gold.contractSize = 100;
  gold.volatility = 0.0025;
  SymbolInfo silver = Forex("XAGUSD", 3, 23.150, 0.030);
  silver.profitMode = ProfitMode::Cfd;
  silver.contractSize = 5000;
  silver.volatility = 0.004;
  SymbolInfo crude = Forex("CRUDE", 2, 76.40, 0.04, ExecutionMode::Market);
  crude.profitMode = ProfitMode::Futures;
  crude.contractSize = 1000;
  crude.tickSize = 0.01;
  crude.tickValue = 10;
  crude.volatility = 0.004;
  // Session bounds are minutes after midnight UTC: 870 is 14:30 and 1260 is 21:00.
  SymbolInfo apple = DaySession(Forex("AAPL", 2, 189.50, 0.04), 870, 1260);
  apple.profitMode = ProfitMode::Stock;
  apple.contractSize = 1;
  apple.volatility = 0.004;
  SymbolInfo msft = DaySession(Forex("MSFT", 2, 402.30, 0.06), 870, 1260);
  msft.profitMode = ProfitMode::Stock;
  msft.contractSize = 1;
  msft.volatility = 0.004;
  SymbolInfo dax = DaySession(Forex("DAX30", 1, 16750.0, 1.5), 420, 1260);
  dax.profitMode = ProfitMode::Cfd;
  dax.contractSize = 25;
  dax.volatility = 0.003;
  // 810 is 13:30 and 1215 is 20:15.
  SymbolInfo spx = DaySession(Forex("SPX500", 2, 4950.00, 0.50), 810, 1215);
  spx.profitMode = ProfitMode::Cfd;
  spx.contractSize = 50;
  spx.volatility = 0.003;
  SymbolInfo usdx = Forex("USDX", 3, 103.200, 0.030);
  usdx.profitMode = ProfitMode::Cfd;
  usdx.contractSize = 1000;
  // TradeEngine answers TradeDisabled for orders in this symbol, though it still has a price.
  usdx.tradeAllowed = 0;
  for (auto& s : {gold, silver, crude, apple, msft, dax, spx, usdx}) v.push_back(s);
  return v;
}

// All or nothing: one bad line discards the symbols already read.
std::vector<SymbolInfo> ReadSymbolsFile(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return {};
  }
  std::vector<SymbolInfo> out;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // A line that is only a comment becomes empty here and is skipped below; it still counts in
    // the line number of later messages.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    SymbolInfo s;
    if (!(fields >> s.name)) continue;
    int32_t profitMode = 0, executionMode = 0;
    // The twelve leading fields are required. A price of 0 is refused but a spread or volatility
    // of 0 is accepted, and a 1001st symbol fails the whole file.
    if (!(fields >> s.digits >> profitMode >> executionMode >> s.inverted >> s.tradeAllowed >> s.contractSize >>
          s.tickValue >> s.tickSize >> s.price >> s.spread >> s.volatility) ||
        s.name.size() > 7 || s.digits < 0 || s.digits > 8 || s.price <= 0 || s.spread < 0 || s.volatility < 0 ||
        executionMode < int(ExecutionMode::Request) || executionMode > int(ExecutionMode::Market) ||
        out.size() >= 1000) {
      if (error) *error = path + ":" + std::to_string(number) + ": invalid symbol line";
      return {};
    }
    s.profitMode = ProfitMode(profitMode);
    s.executionMode = ExecutionMode(executionMode);
    int32_t start, end;
    // Without two more numbers the default hours stay, all day Monday to Friday. The end is
    // exclusive, so 1440 means open until midnight.
    if (fields >> start >> end) {
      if (start < 0 || end > 1440 || start >= end) {
        if (error) *error = path + ":" + std::to_string(number) + ": invalid session";
        return {};
      }
      s = DaySession(s, start, end);
    }
    out.push_back(s);
  }
  if (out.empty() && error) *error = path + ": no symbols";
  return out;
}

core::SymbolRecord MakeSymbolRecord(const SymbolInfo& info, int32_t symbolIndex) {
  using R = core::SymbolRecord;
  R r;
  r.SetText(R::kName, 12, info.name);
  r.SetI32(R::kProfitMode, int32_t(info.profitMode));
  r.SetI32(R::kInvertedQuotes, info.inverted);
  r.SetI32(R::kTradeAllowed, info.tradeAllowed);
  r.SetI32(R::kExecutionMode, int32_t(info.executionMode));
  r.SetI32(R::kSymbolIndex, symbolIndex);
  r.SetI32(R::kDigits, info.digits);
  r.SetF64(R::kContractSize, info.contractSize);
  r.SetF64(R::kTickValue, info.tickValue);
  r.SetF64(R::kTickSize, info.tickSize);
  // Each weekday takes one slot of kSessionSize bytes, with the start in its first four bytes and
  // the end in the next four.
  for (int d = 0; d < 7; ++d) {
    r.SetI32(R::kSessions + size_t(d) * R::kSessionSize, info.sessionStart[d]);
    r.SetI32(R::kSessions + size_t(d) * R::kSessionSize + 4, info.sessionEnd[d]);
  }
  return r;
}

}  // namespace fw::server
