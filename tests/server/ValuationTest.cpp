// The shared profit table through the server's side: the market holds the trade's symbol and the
// quoted pairs only, and the trade is valued where the engine closes it.
#include <gtest/gtest.h>

#include "Market.h"
#include "TradeEngine.h"
#include "support/ProfitCases.h"

namespace fw::server {
namespace {

constexpr int64_t kNow = 1773835200;

SymbolInfo InfoOf(const test::ProfitSymbol& p, double bid, double ask) {
  SymbolInfo s;
  s.name = p.name;
  s.profitMode = core::ProfitMode(p.mode);
  s.inverted = p.inverted;
  s.contractSize = p.contractSize;
  s.tickValue = p.tickValue;
  s.tickSize = p.tickSize;
  s.price = (bid + ask) / 2;
  s.spread = ask - bid;
  return s;
}

TEST(ServerValuation, ProfitExamples) {
  for (const auto& c : test::ProfitCases()) {
    SCOPED_TRACE(c.what);
    const auto* valued = test::FindProfitSymbol(c.symbol);
    ASSERT_TRUE(valued);
    std::vector<SymbolInfo> infos = {InfoOf(*valued, c.bid, c.ask)};
    for (const auto& q : c.quoted) {
      const auto* pair = test::FindProfitSymbol(q.pair);
      ASSERT_TRUE(pair);
      infos.push_back(InfoOf(*pair, q.bid, q.ask));
    }
    Market market(infos, 1, kNow, 1);
    market.SetQuote(0, c.bid, c.ask, kNow);
    for (size_t i = 0; i < c.quoted.size(); ++i) market.SetQuote(i + 1, c.quoted[i].bid, c.quoted[i].ask, kNow);

    Trade t;
    t.symbol = 0;
    t.type = core::TradeType(c.type);
    t.volume = c.volume;
    t.openPrice = c.openPrice;
    // A buy closes at the bid and a sell at the ask; an inverted symbol the other way round.
    bool atBid = (t.type == core::TradeType::Buy) != (valued->inverted == 1);
    EXPECT_NEAR(TradeProfit(market, t, atBid ? c.bid : c.ask), c.profit, c.tolerance);
  }
}

}  // namespace
}  // namespace fw::server
