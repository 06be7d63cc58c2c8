// The market's bars in the database, on SQLite and on PostgreSQL: what one market stores, a
// market drawn from another seed reads back bar for bar; closed minutes follow, and what falls
// out of the history's days leaves the table.
#include <gtest/gtest.h>

#include "AccountDb.h"
#include "BarStore.h"
#include "Market.h"
#include "SymbolCatalog.h"
#include "TestDatabase.h"

namespace fw::server {
namespace {

// 2026-03-18 12:00 UTC, a Wednesday.
constexpr int64_t kNoon = 1773835200;

std::vector<SymbolInfo> Pairs() {
  auto all = BuiltinSymbols();
  return {all[0], all[1]};
}

class BarStoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base_.ok()) << base_.error();
    db_ = AccountDb::Open(base_.place(), nullptr);
    ASSERT_TRUE(db_);
  }
  TestDatabase base_{GetParam()};
  std::unique_ptr<AccountDb> db_;
};

TEST_P(BarStoreTest, AnotherProcessReadsTheStoredHistoryBarForBar) {
  Market source(Pairs(), 1, kNoon, 14);
  ASSERT_TRUE(StoreHistory(db_->db(), source, {true, true}));
  // Live minutes after the store: the current one grows, the next opens.
  source.SetQuote(0, 1.0901, 1.0903, kNoon + 10);
  source.SetQuote(0, 1.0911, 1.0913, kNoon + 70);
  ASSERT_TRUE(StoreMinutes(db_->db(), source, BarTime(kNoon, 1), BarTime(kNoon + 70, 1), HistoryCutoff(kNoon, 14)));

  Market reader(Pairs(), 99, kNoon, 14);
  ASSERT_NE(reader.Minutes(0), source.Minutes(0));  // drawn from another seed
  int32_t newest = 0;
  EXPECT_EQ(LoadHistory(db_->db(), reader, &newest), (std::vector<bool>{true, true}));
  EXPECT_EQ(newest, BarTime(kNoon, 1));
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(reader.Hours(i), source.Hours(i)) << i;
    // The minute in progress is not stored: the reader folds it from the ticks it hears.
    std::vector<core::Bar> closed(source.Minutes(i).begin(), source.Minutes(i).end() - (i == 0 ? 1 : 0));
    EXPECT_EQ(reader.Minutes(i), closed) << i;
  }

  // The next minute closes; only it is read, in its place.
  source.SetQuote(0, 1.0921, 1.0923, kNoon + 130);
  ASSERT_TRUE(
      StoreMinutes(db_->db(), source, BarTime(kNoon + 70, 1), BarTime(kNoon + 130, 1), HistoryCutoff(kNoon + 130, 14)));
  ASSERT_TRUE(LoadMinutes(db_->db(), reader, newest, &newest));
  EXPECT_EQ(newest, BarTime(kNoon + 70, 1));
  EXPECT_EQ(reader.Minutes(0).back(), source.Minutes(0)[source.Minutes(0).size() - 2]);
  EXPECT_DOUBLE_EQ(reader.Minutes(0).back().close, 1.0912);
}

TEST_P(BarStoreTest, BarsOlderThanTheHistoryDaysLeaveTheTable) {
  Market source(Pairs(), 1, kNoon, 14);
  ASSERT_TRUE(StoreHistory(db_->db(), source, {true, true}));
  ASSERT_LT(source.Hours(0).front().time, HistoryCutoff(kNoon + 86400, 14));
  // A day on, the first day of hours is past the cutoff.
  const int32_t cutoff = HistoryCutoff(kNoon + 86400, 14);
  ASSERT_TRUE(StoreMinutes(db_->db(), source, BarTime(kNoon, 1), BarTime(kNoon, 1), cutoff));
  Statement s(db_->db(), "SELECT MIN(time), COUNT(*) FROM bars WHERE symbol = ?");
  s.Bind(1, source.Info(0).name);
  ASSERT_TRUE(s.Row());
  EXPECT_EQ(s.Int(0), cutoff);
  source.DropBefore(cutoff);
  EXPECT_EQ(s.Int(1), int64_t(source.Hours(0).size() + source.Minutes(0).size()));
}

INSTANTIATE_TEST_SUITE_P(Backends, BarStoreTest, kBothBackends, BackendName);

}  // namespace
}  // namespace fw::server
