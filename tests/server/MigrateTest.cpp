// fernwright-server migrate: an SQLite data folder copied into PostgreSQL exactly, a second run
// that changes nothing, and a target holding other data refused unless --force.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Accounts.h"
#include "MailAndNews.h"
#include "Orders.h"
#include "support/ServerProcess.h"
#include "TestDatabase.h"
#include "TradeEngine.h"
#include "core/Md5.h"

namespace fw::server {

using fw::test::ServerProcess;
namespace {

// 2026-03-18, a Wednesday, 12:00 UTC.
constexpr int64_t kNow = 1773835200;

std::vector<SymbolInfo> Symbols() {
  SymbolInfo s;
  s.name = "EURUSD";
  s.executionMode = core::ExecutionMode::Market;
  s.digits = 4;
  s.price = 1.1;
  s.spread = 0.0002;
  return {s};
}

std::unique_ptr<Market> MakeMarket() {
  auto market = std::make_unique<Market>(Symbols(), 1, kNow - 60, 1);
  market->SetQuote(0, 1.1000, 1.1002, kNow);
  return market;
}

// Everything the server reads back, through its own readers.
struct Snapshot {
  std::vector<std::optional<Account>> accounts;
  std::vector<std::vector<core::TradeRecord>> open, closed;
  std::vector<std::vector<std::vector<uint8_t>>> mail;
  std::vector<std::string> raw;  // the columns no reader shows: NULLs, delivery and push marks, news

  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const DatabasePlace& place) {
  Snapshot s;
  std::string error;
  auto db = AccountDb::Open(place, &error);
  EXPECT_TRUE(db) << error;
  if (!db) return s;
  auto market = MakeMarket();
  TradeEngine engine(*db, *market);
  MailAndNews mail(*db);
  for (int32_t number : {5001, 100001, 100002}) {
    s.accounts.push_back(db->Find(number));
    s.open.push_back(engine.State(number).trades);
    s.closed.push_back(engine.ClosedTrades(number, 0, kNow));
    std::vector<std::vector<uint8_t>> blocks;
    for (auto& m : mail.PendingMail(number)) blocks.push_back(m.block);
    s.mail.push_back(blocks);
  }
  // Four columns each, read as text.
  const char* queries[] = {
      ("SELECT number, CASE WHEN email IS NULL THEN 1 ELSE 0 END, CASE WHEN country IS NULL THEN 1 ELSE 0 END, name "
       "FROM accounts ORDER BY number"),
      "SELECT id, account, delivered, sender FROM mail ORDER BY id",
      "SELECT id, subject || '/' || body, time, pushed FROM news ORDER BY id",
      "SELECT ticket, closed, comment, symbol FROM trades ORDER BY ticket",
  };
  for (const char* sql : queries) {
    Statement q(db->db(), sql);
    std::string rows;
    while (q.Row()) rows += std::to_string(q.Int(0)) + "|" + q.Text(1) + "|" + q.Text(2) + "|" + q.Text(3) + ";";
    s.raw.push_back(rows);
  }
  return s;
}

// Two accounts with deposits and welcome mail, one of them with a column an older server left
// NULL; positions open, partly closed and closed; a pending order and a deleted one; mail with
// bytes that are not text; news pushed and not.
void FillSource(const std::filesystem::path& folder) {
  std::string error;
  auto db = AccountDb::Open(folder, &error);
  ASSERT_TRUE(db) << error;
  Account a;
  a.number = 5001;
  a.key = core::Md5::Of("one");
  a.name = "Zoë O'Brien";
  a.leverage = 200;
  a.country = "NZ";
  ASSERT_EQ(OpenAccount(*db, a, 7000, kNow - 7200), 5001);
  Account b;
  b.key = core::Md5::Of("two");
  ASSERT_EQ(OpenAccount(*db, b, 3000.25, kNow - 3600), 100001);
  ASSERT_EQ(
      sqlite3_exec(db->handle(), "UPDATE accounts SET email = NULL WHERE number = 100001", nullptr, nullptr, nullptr),
      SQLITE_OK);
  auto market = MakeMarket();
  TradeEngine engine(*db, *market);
  for (auto [account, type, volume] : {std::tuple{5001, 0, 100}, {5001, 1, 30}, {100001, 0, 250}})
    ASSERT_EQ(engine.OpenOrder(account, MakeOrder("EURUSD", type, volume, 0), true, kNow - 600).code, link::Result::Ok);
  ASSERT_EQ(engine.OpenOrder(5001, MakeOrder("EURUSD", 2, 100, 1.0500, 1.0400, 1.0700), true, kNow - 500).code,
            link::Result::Ok);
  ASSERT_EQ(engine.OpenOrder(5001, MakeOrder("EURUSD", 3, 100, 1.1500), true, kNow - 500).code, link::Result::Ok);
  auto open = engine.State(5001).trades;
  ASSERT_EQ(open.size(), 4u);
  market->SetQuote(0, 1.1031, 1.1033, kNow);
  ASSERT_EQ(engine.CloseOrder(5001, open[0].Ticket(), 0, 40, kNow - 60).code, link::Result::Ok);
  ASSERT_EQ(engine.CloseOrder(5001, open[1].Ticket(), 0, 30, kNow - 50).code, link::Result::Ok);
  ASSERT_EQ(engine.DeleteOrder(5001, open[3].Ticket(), kNow - 40), link::Result::Ok);
  ASSERT_TRUE(MailAndNews::AddMail(*db, 5001, "Desk", "Statement", std::string("a\0\xff\x80z", 5), kNow - 30));
  ASSERT_TRUE(MailAndNews::AddNews(*db, "Pushed", "This one went out.", kNow - 20));
  MailAndNews store(*db);
  ASSERT_EQ(store.TakeNewNews().size(), 1u);
  store.MailDelivered(store.PendingMail(100001).at(0).id);
  ASSERT_TRUE(MailAndNews::AddNews(*db, "Waiting", "Not yet pushed; 100%?", kNow - 10));
}

std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(MigrateTest, ACopyIsExactIdempotentAndRefusesOtherDataUnlessForced) {
  TestDatabase target(Backend::Postgres);
  ASSERT_TRUE(target.ok()) << target.error();
  auto folder = target.scratch() / "sqlite";
  FillSource(folder);
  auto source = Take(DatabasePlace{folder, ""});
  ASSERT_EQ(source.closed[0].size(), 4u);  // the deposit, the partial close, the close, the deleted order
  ASSERT_EQ(source.mail[0].size(), 2u);

  std::vector<std::string> migrate = {"migrate", "--data", folder.string(), "--database", target.place().uri};
  struct Run {
    const char* what;
    std::vector<std::string> extra;
    int exit;
    const char* message;  // on standard error, when it fails
  } runs[] = {
      {"into an empty database", {}, 0, nullptr},
      {"again: nothing to do", {}, 0, nullptr},
      {"again with --force", {"--force"}, 0, nullptr},
  };
  for (const auto& r : runs) {
    ServerProcess p({Args(migrate, r.extra), ""});
    EXPECT_EQ(p.Wait(), r.exit) << r.what << ": " << p.output();
    EXPECT_TRUE(Take(target.place()) == source) << r.what;
  }

  // The target gains data of its own: refused without --force, replaced with it.
  {
    auto db = AccountDb::Open(target.place(), nullptr);
    ASSERT_TRUE(db);
    ASSERT_TRUE(MailAndNews::AddNews(*db, "Only here", "Written after the copy.", kNow));
  }
  auto changed = Take(target.place());
  ASSERT_FALSE(changed == source);
  {
    ServerProcess p({migrate, ""});
    EXPECT_EQ(p.Wait(), 1);
    EXPECT_NE(p.output().find("already holds other data (--force replaces it)"), std::string::npos) << p.output();
    EXPECT_TRUE(Take(target.place()) == changed);
  }
  {
    ServerProcess p({Args(migrate, {"--force"}), ""});
    EXPECT_EQ(p.Wait(), 0) << p.output();
    EXPECT_TRUE(Take(target.place()) == source);
  }

  // Numbering goes on after the copied keys: a new trade never takes a copied ticket.
  auto db = AccountDb::Open(target.place(), nullptr);
  ASSERT_TRUE(db);
  auto market = MakeMarket();
  TradeEngine engine(*db, *market);
  ASSERT_EQ(engine.OpenOrder(100001, MakeOrder("EURUSD", 0, 10, 0), true, kNow).code, link::Result::Ok);
  int32_t highest = 0;
  for (const auto& list : {source.open, source.closed})
    for (const auto& records : list)
      for (const auto& t : records) highest = std::max(highest, t.Ticket());
  EXPECT_GT(engine.State(100001).trades.back().Ticket(), highest);

  // A folder without a database is not taken for an empty one.
  ServerProcess missing(
      {{"migrate", "--data", (target.scratch() / "none").string(), "--database", target.place().uri, "--force"}, ""});
  EXPECT_EQ(missing.Wait(), 1);
  EXPECT_NE(missing.output().find("no accounts.db in"), std::string::npos) << missing.output();
}

}  // namespace
}  // namespace fw::server
