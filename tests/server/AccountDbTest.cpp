// The account database: numbering, keys and what survives a reopen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AccountDb.h"
#include "core/Md5.h"
#include "support/TempDir.h"

namespace fw::server {
namespace {

TEST(AccountDbTest, AccountsSurviveAReopen) {
  test::TempDir dir;
  std::string error;
  int32_t created = 0;
  {
    auto db = AccountDb::Open(dir.path(), &error);
    ASSERT_TRUE(db) << error;
    Account a;
    a.name = "O'Brien; DROP TABLE accounts";  // texts are bound, never spliced into SQL
    a.key = core::Md5::Of("first");
    a.balance = 5000;
    created = db->Create(a);
    EXPECT_EQ(created, 100001);
    EXPECT_EQ(db->Create(a), 100002);
    ASSERT_TRUE(db->SetKey(created, core::Md5::Of("second")));
    ASSERT_TRUE(db->SetBalance(created, 4321.5, 10));
    EXPECT_FALSE(db->SetKey(999, core::Md5::Of("x")));
  }
  auto db = AccountDb::Open(dir.path(), &error);
  ASSERT_TRUE(db) << error;
  auto a = db->Find(created);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "O'Brien; DROP TABLE accounts");
  EXPECT_EQ(a->key, core::Md5::Of("second"));
  EXPECT_EQ(a->balance, 4321.5);
  EXPECT_EQ(a->credit, 10);
  EXPECT_TRUE(db->Find(100002));
  EXPECT_FALSE(db->Find(5));
}

TEST(AccountDbTest, PutReplacesAnAccountWithItsOwnNumber) {
  test::TempDir dir;
  auto db = AccountDb::Open(dir.path(), nullptr);
  ASSERT_TRUE(db);
  Account a;
  a.number = 42;
  a.key = core::Md5::Of("pw");
  ASSERT_TRUE(db->Put(a));
  a.balance = 7;
  ASSERT_TRUE(db->Put(a));
  EXPECT_EQ(db->Find(42)->balance, 7);
  EXPECT_EQ(db->Create(a), 100001);  // numbers below the first are not a reason to go lower
}

TEST(AccountDbTest, UnwritableFolderFailsWithAMessage) {
  std::string error;
  EXPECT_FALSE(AccountDb::Open("/proc/no/such/folder", &error));
  EXPECT_FALSE(error.empty());
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// The keys are password-equivalent: nobody but the server's user may read them.
TEST(AccountDbTest, TheFolderAndEveryDatabaseFileAreTheOwnersOnly) {
  test::TempDir dir;
  auto folder = dir.path() / "data";
  auto db = AccountDb::Open(folder, nullptr);
  ASSERT_TRUE(db);
  Account a;
  a.key = core::Md5::Of("pw");
  ASSERT_GT(db->Create(a), 0);  // a write brings the -wal and -shm files
  EXPECT_EQ(ModeOf(folder), 0700u);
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

}  // namespace
}  // namespace fw::server
