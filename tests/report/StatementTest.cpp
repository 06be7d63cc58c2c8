// The statement's figures on small hand-computed histories: summary, drawdown, profit factor,
// the range, and the per-symbol and per-month tables against the summary.
#include <gtest/gtest.h>

#include <numeric>

#include "RecordFixtures.h"
#include "report/Statement.h"

namespace fw::report {
namespace {

using test::Op;
using test::Trade;

constexpr int64_t kDay = kSecondsPerDay;
constexpr int64_t kJan1 = 1704067200;  // 2024-01-01 00:00:00

struct DrawdownCase {
  const char* name;
  std::vector<core::TradeRecord> history;
  double resulting;
  double maxDrawdown;
  double percent;
  std::optional<double> profitFactor;
};

// Worked by hand: the running balance, its peak (moved by money paid in or out) and the deepest
// fall below it; the profit factor is the sum of winning results over the sum of losing ones.
std::vector<DrawdownCase> DrawdownCases() {
  return {
      // 1000 -> 1200 (peak) -> 900 -> 1000 -> 600 (600 below 1200: 50%) -> 1100.
      // Wins 200 + 100 + 500 = 800, losses 300 + 400 = 700.
      {"falls_twice",
       {Op(1, kJan1, 6, 1000), Trade(2, kJan1 + 1 * kDay, 200), Trade(3, kJan1 + 2 * kDay, -290, -10),
        Trade(4, kJan1 + 3 * kDay, 100), Trade(5, kJan1 + 4 * kDay, -395, 0, -5), Trade(6, kJan1 + 5 * kDay, 500)},
       1100,
       600,
       50,
       800.0 / 700.0},
      // 1000 -> 1500 (peak) -> withdrawal of 1000 moves the peak to 500 -> 400: 100 below, 20%.
      {"withdrawal_is_no_drawdown",
       {Op(1, kJan1, 6, 1000), Trade(2, kJan1 + kDay, 500), Op(3, kJan1 + 2 * kDay, 6, -1000),
        Trade(4, kJan1 + 3 * kDay, -100)},
       400,
       100,
       20,
       5.0},
      // Credit counts in the balance but is no new high: 1000 + 500 credit -> 1300 is 200 below 1500.
      {"credit_moves_the_peak",
       {Op(1, kJan1, 6, 1000), Op(2, kJan1 + kDay, 7, 500), Trade(3, kJan1 + 2 * kDay, -200)},
       1300,
       200,
       200.0 / 1500.0 * 100.0,
       0.0},
      {"only_wins",
       {Op(1, kJan1, 6, 100), Trade(2, kJan1 + kDay, 10), Trade(3, kJan1 + 2 * kDay, 20)},
       130,
       0,
       0,
       std::nullopt},
  };
}

class Drawdown : public testing::TestWithParam<DrawdownCase> {};

TEST_P(Drawdown, MatchesTheHandWorkedFigures) {
  const auto& c = GetParam();
  auto st = BuildStatement(c.history, Range{});
  ASSERT_TRUE(st);
  EXPECT_DOUBLE_EQ(st->summary.resultingBalance, c.resulting);
  EXPECT_NEAR(st->summary.maxDrawdown, c.maxDrawdown, 1e-9);
  EXPECT_NEAR(st->summary.maxDrawdownPercent, c.percent, 1e-9);
  ASSERT_EQ(st->summary.profitFactor.has_value(), c.profitFactor.has_value());
  if (c.profitFactor) {
    EXPECT_NEAR(*st->summary.profitFactor, *c.profitFactor, 1e-12);
  }
  EXPECT_EQ(st->curve.size(), c.history.size() + 1);
  EXPECT_DOUBLE_EQ(st->curve.back().balance, c.resulting);
}

INSTANTIATE_TEST_SUITE_P(Statement, Drawdown, testing::ValuesIn(DrawdownCases()),
                         [](const testing::TestParamInfo<DrawdownCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(Statement, SummaryOfTheWorkedCase) {
  auto st = BuildStatement(DrawdownCases()[0].history, Range{});
  ASSERT_TRUE(st);
  const Summary& s = st->summary;
  EXPECT_DOUBLE_EQ(s.startingBalance, 0);
  EXPECT_DOUBLE_EQ(s.deposits, 1000);
  EXPECT_DOUBLE_EQ(s.credit, 0);
  EXPECT_DOUBLE_EQ(s.closedProfit, 200 - 290 + 100 - 395 + 500);
  EXPECT_DOUBLE_EQ(s.commission, -10);
  EXPECT_DOUBLE_EQ(s.swap, -5);
  EXPECT_EQ(s.trades, 5);
  EXPECT_EQ(s.won, 3);
  EXPECT_EQ(s.lost, 2);
  EXPECT_DOUBLE_EQ(s.largestWin, 500);
  EXPECT_DOUBLE_EQ(s.largestLoss, -400);
  EXPECT_DOUBLE_EQ(s.grossProfit, 800);
  EXPECT_DOUBLE_EQ(s.grossLoss, -700);
}

// Records before the range make the starting balance; the end day is included up to its last
// second; the history may arrive in any order.
TEST(Statement, RangeTakesItsRecordsAndStartsFromWhatCameBefore) {
  std::vector<core::TradeRecord> history = {
      Trade(5, kJan1 + 40 * kDay, 70),             // after the range
      Trade(3, kJan1 + 10 * kDay, -30, -2, -1),    // in it
      Op(1, kJan1, 6, 1000),                       // before it
      Trade(2, kJan1 + 5 * kDay, 50),              // before it
      Trade(4, kJan1 + 20 * kDay + kDay - 1, 15),  // on the last day's last second
      Op(6, kJan1 + 15 * kDay, 7, 250),            // credit in it
  };
  Range range{kJan1 + 10 * kDay, kJan1 + 20 * kDay + kDay - 1};
  auto st = BuildStatement(history, range);
  ASSERT_TRUE(st);
  EXPECT_DOUBLE_EQ(st->summary.startingBalance, 1050);
  ASSERT_EQ(st->records.size(), 3u);
  EXPECT_EQ(st->records[0].Ticket(), 3);
  EXPECT_EQ(st->records[1].Ticket(), 6);
  EXPECT_EQ(st->records[2].Ticket(), 4);
  EXPECT_DOUBLE_EQ(st->summary.resultingBalance, 1050 - 33 + 250 + 15);
  EXPECT_EQ(st->curve.front().time, range.from);
  EXPECT_DOUBLE_EQ(st->curve.front().balance, 1050);
}

TEST(Statement, FromAfterToIsRefused) {
  EXPECT_FALSE(BuildStatement({Op(1, kJan1, 6, 100)}, Range{kJan1 + 1, kJan1}));
  EXPECT_TRUE(BuildStatement({Op(1, kJan1, 6, 100)}, Range{kJan1, kJan1}));
}

TEST(Statement, EmptyRangeKeepsTheBalance) {
  auto st =
      BuildStatement({Op(1, kJan1, 6, 100), Trade(2, kJan1 + kDay, 5)}, Range{kJan1 + 9 * kDay, kJan1 + 10 * kDay});
  ASSERT_TRUE(st);
  EXPECT_TRUE(st->records.empty());
  EXPECT_EQ(st->summary.trades, 0);
  EXPECT_DOUBLE_EQ(st->summary.startingBalance, 105);
  EXPECT_DOUBLE_EQ(st->summary.resultingBalance, 105);
  EXPECT_TRUE(st->symbols.empty());
  EXPECT_TRUE(st->months.empty());
}

// Two symbols over three months, a deleted pending order (a record, not a trade, yet its
// commission counts), deposits, a withdrawal and credit: the tables add up to the summary.
TEST(Statement, SymbolAndMonthTablesAddUpToTheSummary) {
  const int64_t feb = kJan1 + 31 * kDay, mar = feb + 29 * kDay;
  std::vector<core::TradeRecord> history = {
      Op(1, kJan1, 6, 5000),
      Trade(2, kJan1 + kDay, 120.5, -3, -0.25, "eurusd", 150),
      Trade(3, kJan1 + 2 * kDay, -80, -2, 0, "gbpusd", 30),
      Trade(4, feb + kDay, 40, 0, 1.5, "EURUSD", 10),
      Trade(5, feb + 2 * kDay, 0, -1, 0, "gbpusd", 100, 2),  // a buy limit, deleted
      Op(6, feb + 3 * kDay, 7, 300),
      Op(7, mar, 6, -700),
      Trade(8, mar + kDay, -12.75, -0.5, -0.1, "gbpusd", 20),
  };
  auto st = BuildStatement(history, Range{});
  ASSERT_TRUE(st);
  const Summary& s = st->summary;
  const double closedNet = s.closedProfit + s.commission + s.swap;

  ASSERT_EQ(st->symbols.size(), 2u);
  EXPECT_EQ(st->symbols[0].symbol, "EURUSD");
  EXPECT_EQ(st->symbols[1].symbol, "GBPUSD");
  EXPECT_DOUBLE_EQ(st->symbols[0].lots, 1.6);
  EXPECT_DOUBLE_EQ(st->symbols[1].lots, 0.5);
  int trades = 0;
  double profit = 0;
  for (const auto& row : st->symbols) {
    trades += row.trades;
    profit += row.profit;
  }
  EXPECT_EQ(trades, s.trades);
  EXPECT_EQ(s.trades, 4);
  EXPECT_NEAR(profit, closedNet, 1e-9);

  ASSERT_EQ(st->months.size(), 3u);
  EXPECT_EQ(st->months[1].year, 2024);
  EXPECT_EQ(st->months[1].month, 2);
  int monthTrades = 0;
  double monthProfit = 0, monthDeposits = 0, monthCredit = 0;
  for (const auto& m : st->months) {
    monthTrades += m.trades;
    monthProfit += m.profit;
    monthDeposits += m.deposits;
    monthCredit += m.credit;
  }
  EXPECT_EQ(monthTrades, s.trades);
  EXPECT_NEAR(monthProfit, closedNet, 1e-9);
  EXPECT_DOUBLE_EQ(monthDeposits, s.deposits);
  EXPECT_DOUBLE_EQ(monthCredit, s.credit);
  EXPECT_DOUBLE_EQ(s.deposits, 4300);
  EXPECT_DOUBLE_EQ(s.credit, 300);

  double every = 0;
  for (const auto& r : history) every += r.Profit() + r.Commission() + r.Swap();
  EXPECT_NEAR(s.resultingBalance, s.startingBalance + every, 1e-9);
  for (const auto& r : st->records) {
    if (r.Type() <= 5) {
      EXPECT_TRUE(r.Symbol() == "EURUSD" || r.Symbol() == "GBPUSD") << r.Symbol();
    }
  }
}

TEST(Statement, UnknownTypesAreLeftOut) {
  auto odd = Op(2, kJan1 + kDay, 6, 999);
  odd.SetI16(core::TradeRecord::kType, 8);
  auto st = BuildStatement({Op(1, kJan1, 6, 100), odd}, Range{});
  ASSERT_TRUE(st);
  EXPECT_EQ(st->records.size(), 1u);
  EXPECT_DOUBLE_EQ(st->summary.resultingBalance, 100);
}

struct DateCase {
  const char* text;
  std::optional<int64_t> stamp;
};

TEST(Statement, ParseDate) {
  const DateCase cases[] = {
      {"2024-01-01", kJan1},
      {"1970-01-01", 0},
      {"2024-02-29", kJan1 + 59 * kDay},
      {"2023-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-1-01", std::nullopt},
      {"2024/01/01", std::nullopt},
      {"1969-12-31", std::nullopt},
      {"", std::nullopt},
      {"2024-01-0x", std::nullopt},
      {"2024-04-31", std::nullopt},
      {"2000-02-29", 951782400},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDate(c.text), c.stamp) << c.text;
}

}  // namespace
}  // namespace fw::report
