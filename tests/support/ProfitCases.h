// Profit examples with hand-worked answers (profit = D x factor x lots, the factor by profit mode),
// shared by the terminal's valuation (Market Watch prices) and the server's (market prices): the
// same trade on the same prices must give the same profit on both sides.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace fw::test {

struct ProfitSymbol {
  const char* name;
  int32_t mode;      // profit mode; 9 is none of the known ones
  int32_t inverted;  // quoted as the reciprocal
  double contractSize;
  double tickValue;
  double tickSize;
};

inline constexpr ProfitSymbol kProfitSymbols[] = {
    {"EURUSD", 0, 0, 100000, 0, 0}, {"USDJPY", 0, 0, 100000, 0, 0}, {"EURJPY", 0, 0, 100000, 0, 0},
    {"EURGBP", 0, 0, 100000, 0, 0}, {"GBPUSD", 0, 0, 100000, 0, 0}, {"USDCHF", 0, 0, 100000, 0, 0},
    {"CHFJPY", 0, 0, 100000, 0, 0}, {"ES", 2, 0, 100000, 10, 0.25}, {"DAX", 1, 0, 25, 0, 0},
    {"USDX", 0, 1, 100000, 0, 0},   {"ODD", 9, 0, 100000, 0, 0},
};

inline const ProfitSymbol* FindProfitSymbol(std::string_view name) {
  for (const auto& s : kProfitSymbols)
    if (name == s.name) return &s;
  return nullptr;
}

struct PairQuote {
  const char* pair;
  double bid, ask;
};

struct ProfitCase {
  const char* what;
  const char* symbol;
  int16_t type;  // 0 buy, 1 sell
  int32_t volume;
  double openPrice;
  double bid, ask;  // the symbol's quote the trade is valued on
  double profit;
  double tolerance;
  std::vector<PairQuote> quoted;  // the other pairs with a price; no other pair is known
};

inline std::vector<ProfitCase> ProfitCases() {
  const std::vector<PairQuote> usual = {{"GBPUSD", 1.5000, 1.5003}, {"USDCHF", 0.9000, 0.9004}};
  auto with = [&usual](PairQuote more) {
    auto v = usual;
    v.push_back(more);
    return v;
  };
  return {
      {"EURUSD buy 1.00 at 1.2000, bid 1.2050", "EURUSD", 0, 100, 1.2000, 1.2050, 1.2053, 500.0, 1e-6, usual},
      {"USDJPY sell 0.10 at 110.00, ask 109.50", "USDJPY", 1, 10, 110.00, 109.47, 109.50, 0.5 * (100000 / 109.50) * 0.1,
       1e-9, usual},
      {"EURJPY without USDJPY", "EURJPY", 0, 100, 130.00, 131.00, 131.03, 0.0, 0, usual},
      {"EURGBP buy: contract x GBPUSD bid", "EURGBP", 0, 100, 0.8500, 0.8600, 0.8603, 0.01 * 100000 * 1.5, 1e-6, usual},
      {"EURGBP sell: contract x GBPUSD ask", "EURGBP", 1, 100, 0.8600, 0.8497, 0.8500, 0.01 * 100000 * 1.5003, 1e-6,
       usual},
      {"CHFJPY buy without USDJPY", "CHFJPY", 0, 100, 120.00, 121.0, 121.03, 0.0, 0, usual},
      {"CHFJPY buy: contract / USDJPY bid", "CHFJPY", 0, 100, 120.00, 121.0, 121.03, 1.0 * 100000 / 110.00, 1e-6,
       with({"USDJPY", 110.00, 110.03})},
      {"futures: tick value 10, tick size 0.25, D 1, 2 lots", "ES", 0, 200, 4000.00, 4001.00, 4001.25, 80.0, 1e-9,
       usual},
      {"cfd: contract size", "DAX", 1, 50, 15000.0, 14990.0, 14992.0, 8 * 25 * 0.5, 1e-9, usual},
      {"inverted buy uses reciprocals and the swapped price", "USDX", 0, 100, 1.25, 1.2400, 1.2600,
       100000 * (1 / 1.26 - 1 / 1.25), 1e-9, usual},
      {"unknown profit mode", "ODD", 0, 100, 10.0, 11.0, 11.1, 0.0, 0, usual},
  };
}

}  // namespace fw::test
