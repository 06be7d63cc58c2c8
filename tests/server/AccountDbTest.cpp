// The account database: numbering, keys and what survives a reopen.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include "AccountDb.h"
#include "Accounts.h"
#include "MailAndNews.h"
#include "Schema.h"
#include "link/MailBlock.h"
#include "core/Md5.h"
#include "TestDatabase.h"
#include "support/TempDir.h"

namespace fw::server {
namespace {

// The same on both databases.
class AccountStoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a database that could not be set
  // up reports its own error here instead of a string of failed opens.
  void SetUp() override { ASSERT_TRUE(base_.ok()) << base_.error(); }
  TestDatabase base_{GetParam()};
};
// Every TEST_P of this suite runs once for each entry of kBothBackends, so a body has to hold for
// both kinds or branch on GetParam().
INSTANTIATE_TEST_SUITE_P(Backends, AccountStoreTest, kBothBackends, BackendName);

TEST_P(AccountStoreTest, AccountsSurviveAReopen) {
  std::string error;
  // Declared outside the block because the number is needed again after the reopen, to find the
  // same account.
  int32_t created = 0;
  {
    // This db lives only to the end of the block. The second Open therefore has to read what was
    // stored, and nothing held in memory by the first object can satisfy the later checks.
    auto db = AccountDb::Open(base_.place(), &error);
    ASSERT_TRUE(db) << error;
    Account a;
    a.name = "O'Brien; DROP TABLE accounts";  // texts are bound, never spliced into SQL
    a.key = core::Md5::Of("first");
    a.balance = 5000;
    created = db->Create(a);
    EXPECT_EQ(created, 100001);
    // The same name and key are accepted a second time; only the number tells the two accounts
    // apart.
    EXPECT_EQ(db->Create(a), 100002);
    ASSERT_TRUE(db->SetKey(created, core::Md5::Of("second")));
    ASSERT_TRUE(db->SetBalance(created, 4321.5, 10));
    // No account 999 exists, so an update that matches no row has to come back as false rather
    // than as a silent success.
    EXPECT_FALSE(db->SetKey(999, core::Md5::Of("x")));
  }
  auto db = AccountDb::Open(base_.place(), &error);
  ASSERT_TRUE(db) << error;
  auto a = db->Find(created);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "O'Brien; DROP TABLE accounts");
  EXPECT_EQ(a->key, core::Md5::Of("second"));
  // Exact comparison works because 4321.5 has an exact binary form, so a store that keeps doubles
  // returns the very same value.
  EXPECT_EQ(a->balance, 4321.5);
  EXPECT_EQ(a->credit, 10);
  EXPECT_TRUE(db->Find(100002));
  EXPECT_FALSE(db->Find(5));
}

TEST_P(AccountStoreTest, PutReplacesAnAccountWithItsOwnNumber) {
  auto db = AccountDb::Open(base_.place(), nullptr);
  ASSERT_TRUE(db);
  Account a;
  a.number = 42;
  a.key = core::Md5::Of("pw");
  ASSERT_TRUE(db->Put(a));
  a.balance = 7;
  // The number 42 is already taken by the first Put, so this call has to overwrite the row; the
  // balance of 7 read below proves that it did.
  ASSERT_TRUE(db->Put(a));
  EXPECT_EQ(db->Find(42)->balance, 7);
  // `a` still carries number 42, but Create assigns a number of its own. Counting on from the
  // highest stored number would give 43.
  EXPECT_EQ(db->Create(a), 100001);  // numbers below the first are not a reason to go lower
}

// Both databases keep one layout number and refuse a layout newer than this server's.
TEST_P(AccountStoreTest, ALayoutNewerThanTheServersIsRefused) {
  std::string error;
  {
    auto db = AccountDb::Open(base_.place(), &error);
    ASSERT_TRUE(db) << error;
    if (GetParam() == Backend::Sqlite) {
      EXPECT_EQ(SchemaVersion(db->handle()), kSchemaVersion);
      std::string bump = "PRAGMA user_version = " + std::to_string(kSchemaVersion + 1);
      Statement s(db->db(), bump.c_str());
      ASSERT_TRUE(s.Done());
    } else {
      EXPECT_EQ(PostgresSchemaVersion(db->db()), kSchemaVersion);
      Statement s(db->db(), "UPDATE schema_version SET version = ?");
      s.Bind(1, kSchemaVersion + 1);
      ASSERT_TRUE(s.DoneOne());
    }
  }
  EXPECT_FALSE(AccountDb::Open(base_.place(), &error));
  // The word in the message separates this refusal from other reasons for a failed open, such as
  // an unreachable database.
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

// A database of layout 1 (trades without their trailing distance) is brought up to 2 on both
// kinds: the trades it held keep their rows and trail nothing.
TEST_P(AccountStoreTest, ALayoutOneDatabaseGainsTheTrailingDistance) {
  std::string error;
  {
    auto db = AccountDb::Open(base_.place(), &error);
    ASSERT_TRUE(db) << error;
    // Layout 1 is made by stepping back from a current database: the column goes first, then a
    // trade is written without it, and last the version number is lowered so that the next Open
    // has an upgrade to do.
    Statement drop(db->db(), "ALTER TABLE trades DROP COLUMN trail_points");
    ASSERT_TRUE(drop.Done());
    Statement insert(db->db(),
                     "INSERT INTO trades(account, symbol, type, volume, open_time, open_price, sl, tp) "
                     "VALUES(5, 'EURUSD', 0, 10, 5, 1.1, 1.05, 0)");
    ASSERT_TRUE(insert.Done());
    Statement stamp(
        db->db(), GetParam() == Backend::Sqlite ? "PRAGMA user_version = 1" : "UPDATE schema_version SET version = 1");
    ASSERT_TRUE(stamp.Done());
  }
  auto db = AccountDb::Open(base_.place(), &error);
  ASSERT_TRUE(db) << error;
  // The upgrade does not stop at layout 2: whatever the starting number, the database ends at
  // kSchemaVersion.
  EXPECT_EQ(GetParam() == Backend::Sqlite ? SchemaVersion(db->handle()) : PostgresSchemaVersion(db->db()),
            kSchemaVersion);
  // The stop loss of 1.05 shows that the old row's values stayed in their columns, and the 0 is
  // what a row written before the column existed receives.
  Statement read(db->db(), "SELECT sl, trail_points FROM trades WHERE account = 5");
  ASSERT_TRUE(read.Row());
  EXPECT_EQ(read.Real(0), 1.05);
  EXPECT_EQ(read.Int(1), 0);
}

// A database of layout 2 gains the tables the processes of one database share, on both kinds,
// and keeps what it held.
TEST_P(AccountStoreTest, ALayoutTwoDatabaseGainsTheSharedLoginDelaysAndBars) {
  std::string error;
  {
    auto db = AccountDb::Open(base_.place(), &error);
    ASSERT_TRUE(db) << error;
    // The statements run in this order, each finished before the next. trail_points stays in
    // place, since layout 2 already has it; the insert does not name it, so the column's default
    // fills it.
    for (const char* sql :
         {"DROP TABLE login_failures", "DROP TABLE bars",
          "INSERT INTO trades(account, symbol, type, volume, open_time, open_price, sl, tp) "
          "VALUES(5, 'EURUSD', 0, 10, 5, 1.1, 1.05, 0)",
          GetParam() == Backend::Sqlite ? "PRAGMA user_version = 2" : "UPDATE schema_version SET version = 2"}) {
      Statement s(db->db(), sql);
      ASSERT_TRUE(s.Done()) << sql;
    }
  }
  auto db = AccountDb::Open(base_.place(), &error);
  ASSERT_TRUE(db) << error;
  EXPECT_EQ(GetParam() == Backend::Sqlite ? SchemaVersion(db->handle()) : PostgresSchemaVersion(db->db()),
            kSchemaVersion);
  Statement failures(db->db(), "INSERT INTO login_failures(account, failures, last_ms) VALUES(?, ?, ?)");
  failures.Bind(1, 5);
  failures.Bind(2, 3);
  // 1 << 40 is 1099511627776, beyond 32 bits, so the insert also checks that last_ms is wide
  // enough for a time in milliseconds on both kinds.
  failures.Bind(3, int64_t(1) << 40);
  EXPECT_TRUE(failures.DoneOne());
  // The column list puts low before high, so the values read open 1.1, low 1.0, high 1.2, close
  // 1.15.
  Statement bar(db->db(),
                "INSERT INTO bars(symbol, period, time, open, low, high, close, volume) "
                "VALUES('EURUSD', 1, 60, 1.1, 1.0, 1.2, 1.15, 4)");
  EXPECT_TRUE(bar.DoneOne());
  Statement read(db->db(), "SELECT COUNT(*) FROM trades WHERE account = 5");
  ASSERT_TRUE(read.Row());
  EXPECT_EQ(read.Int(0), 1);
}

// Mail bodies are bytes (a NUL, bytes above 127); mail is delivered once, news pushed once.
TEST_P(AccountStoreTest, MailAndNewsKeepTheirBytesAndGoOutOnce) {
  auto db = AccountDb::Open(base_.place(), nullptr);
  ASSERT_TRUE(db);
  Account a;
  a.number = 321;
  a.key = core::Md5::Of("pw");
  // The account keeps the number it brings, 321. The 500 comes back as its balance at the end of
  // the test, and opening it also leaves a mail waiting.
  ASSERT_EQ(OpenAccount(*db, a, 500, 1000), 321);
  // The length is given because the text holds a NUL: 4 letters, the NUL, 2 high bytes and 4 more
  // characters make 11. Without it the string would end after "line".
  std::string body("line\0\xE9\xFF end", 11);
  ASSERT_TRUE(MailAndNews::AddMail(*db, 321, "Desk", "Statement", body, 2000));
  // The apostrophe and the question mark both mean something in SQL, so the text comes back whole
  // only if it is handled as a value.
  ASSERT_TRUE(MailAndNews::AddNews(*db, "Rates", "Held at 4%; O'Brien said ?", 3000));
  MailAndNews store(*db);
  auto mail = store.PendingMail(321);
  ASSERT_EQ(mail.size(), 2u);  // the welcome mail first
  // The id is assigned by the database, so the expected block is built with the id that came back.
  EXPECT_EQ(mail[1].block, link::BuildMailBlock(2000, "Desk", int32_t(mail[1].id), "Statement", body));
  // Mail has to be reported as delivered, id by id, before the list is empty. News needs no such
  // step: taking it is enough, as the second TakeNewNews shows.
  for (const auto& m : mail) store.MailDelivered(m.id);
  EXPECT_TRUE(store.PendingMail(321).empty());
  auto news = store.TakeNewNews();
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].subject, "Rates");
  // 3000 seconds after the epoch is 50 minutes past midnight.
  EXPECT_EQ(news[0].timeText, "1970.01.01 00:50");
  // Taking the news does not remove it; its text can still be read by id.
  EXPECT_EQ(store.NewsText(news[0].id), "Held at 4%; O'Brien said ?");
  EXPECT_TRUE(store.TakeNewNews().empty());
  EXPECT_EQ(db->Find(321)->balance, 500);
}

TEST(AccountDbTest, AnUnreachablePostgresFailsWithAMessage) {
  std::string error;
  DatabasePlace place;
  // libpq reads a host that begins with a slash as the folder of a Unix socket. This folder does
  // not exist, so the connection fails without any network or running server.
  place.uri = "postgresql://nobody@/none?host=/proc/no/such/folder&connect_timeout=2";
  EXPECT_FALSE(AccountDb::Open(place, &error));
  EXPECT_NE(error.find("cannot connect to PostgreSQL"), std::string::npos) << error;
}

TEST(AccountDbTest, UnwritableFolderFailsWithAMessage) {
  std::string error;
  // Folders cannot be created under /proc even by root, so the test also holds when run with full
  // rights.
  EXPECT_FALSE(AccountDb::Open("/proc/no/such/folder", &error));
  EXPECT_FALSE(error.empty());
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  // A file that cannot be examined yields 0, which matches neither 0700 nor 0600, so it fails the
  // checks below.
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// The keys are password-equivalent: nobody but the server's user may read them.
TEST(AccountDbTest, TheFolderAndEveryDatabaseFileAreTheOwnersOnly) {
  test::TempDir dir;
  // A subfolder that Open has to create itself, so the mode checked is the one Open gives and not
  // the one of the temporary folder.
  auto folder = dir.path() / "data";
  auto db = AccountDb::Open(folder, nullptr);
  ASSERT_TRUE(db);
  Account a;
  a.key = core::Md5::Of("pw");
  ASSERT_GT(db->Create(a), 0);  // a write brings the -wal and -shm files
  EXPECT_EQ(ModeOf(folder), 0700u);
  // Checked while db is still open, because SQLite normally removes the -wal and -shm files when
  // the last connection closes.
  for (const char* name : {"accounts.db", "accounts.db-wal", "accounts.db-shm"}) {
    ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
    EXPECT_EQ(ModeOf(folder / name), 0600u) << name;
  }
  db.reset();
  // A database left readable by an older version is restricted when opened.
  ASSERT_EQ(chmod((folder / "accounts.db").c_str(), 0644), 0);
  db = AccountDb::Open(folder, nullptr);
  ASSERT_TRUE(db);
  EXPECT_EQ(ModeOf(folder / "accounts.db"), 0600u);
}

// A database file as servers wrote it before the layout carried a number: the accounts table of
// the account store and the trade, mail and news tables of the engine, user_version 0.
void WriteUnnumberedDatabase(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  // A fatal failure leaves only this helper; the calling test goes on and fails at its own checks.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const char* sql = R"(
CREATE TABLE accounts(number INTEGER PRIMARY KEY, key BLOB NOT NULL, name TEXT NOT NULL DEFAULT '',
  grp TEXT NOT NULL DEFAULT 'demoforex', demo INTEGER NOT NULL DEFAULT 1, leverage INTEGER NOT NULL DEFAULT 100,
  balance REAL NOT NULL DEFAULT 0, credit REAL NOT NULL DEFAULT 0, disabled INTEGER NOT NULL DEFAULT 0,
  country TEXT, city TEXT, state TEXT, zip TEXT, address TEXT, phone TEXT, email TEXT);
CREATE TABLE trades(ticket INTEGER PRIMARY KEY AUTOINCREMENT, account INTEGER NOT NULL, symbol TEXT NOT NULL,
  type INTEGER NOT NULL, volume INTEGER NOT NULL, open_time INTEGER NOT NULL, open_price REAL NOT NULL,
  sl REAL NOT NULL, tp REAL NOT NULL, close_time INTEGER NOT NULL DEFAULT 0, close_price REAL NOT NULL DEFAULT 0,
  commission REAL NOT NULL DEFAULT 0, swap REAL NOT NULL DEFAULT 0, profit REAL NOT NULL DEFAULT 0,
  comment TEXT NOT NULL DEFAULT '', closed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX trades_by_account ON trades(account, closed);
CREATE TABLE mail(id INTEGER PRIMARY KEY AUTOINCREMENT, account INTEGER NOT NULL, time INTEGER NOT NULL,
  sender TEXT NOT NULL, subject TEXT NOT NULL, body BLOB NOT NULL, delivered INTEGER NOT NULL DEFAULT 0);
CREATE TABLE news(id INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER NOT NULL, subject TEXT NOT NULL,
  body TEXT NOT NULL, pushed INTEGER NOT NULL DEFAULT 0);
INSERT INTO accounts(number, key, name, balance) VALUES(100001, x'00112233445566778899aabbccddeeff', 'Kept', 750);
INSERT INTO trades(account, symbol, type, volume, open_time, open_price, sl, tp) VALUES(100001, 'EURUSD', 0, 10, 5, 1.1, 0, 0);
)";
  // One call runs all the statements in turn. EXPECT rather than ASSERT lets the connection be
  // closed even if one of them fails.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(SchemaTest, NewDatabasesCarryTheVersionAndOlderOnesAreTakenUp) {
  test::TempDir fresh;
  std::string error;
  auto db = AccountDb::Open(fresh.path(), &error);
  ASSERT_TRUE(db) << error;
  EXPECT_EQ(SchemaVersion(db->handle()), kSchemaVersion);
  // The count itself is thrown away: preparing the query already fails if the table is missing.
  for (const char* table : {"accounts", "trades", "mail", "news"}) {
    std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    EXPECT_EQ(sqlite3_exec(db->handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << table;
  }

  test::TempDir old;
  // The file must lie under the name Open looks for in the folder, or Open would start a new
  // database beside it.
  WriteUnnumberedDatabase(old.path() / "accounts.db");
  auto taken = AccountDb::Open(old.path(), &error);
  ASSERT_TRUE(taken) << error;
  EXPECT_EQ(SchemaVersion(taken->handle()), kSchemaVersion);
  auto kept = taken->Find(100001);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->name, "Kept");
  EXPECT_EQ(kept->balance, 750);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(taken->handle(), "SELECT COUNT(*) FROM trades", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);
  // SQLite refuses to close a connection that still has unfinalized statements, so this comes
  // before `taken` goes out of scope.
  sqlite3_finalize(count);
}

TEST(SchemaTest, ADatabaseOfANewerLayoutIsRefused) {
  test::TempDir dir;
  std::string error;
  {
    auto db = AccountDb::Open(dir.path(), &error);
    ASSERT_TRUE(db) << error;
    std::string bump = "PRAGMA user_version = " + std::to_string(kSchemaVersion + 1);
    // The stamp is one above the server's own number, the smallest step that has to be refused;
    // the block then closes the database before it is opened again.
    ASSERT_EQ(sqlite3_exec(db->handle(), bump.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  EXPECT_FALSE(AccountDb::Open(dir.path(), &error));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

}  // namespace
}  // namespace fw::server
