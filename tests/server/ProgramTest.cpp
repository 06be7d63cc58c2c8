// The fernwright-server program itself, run as a child process: its admin commands and how it
// reports what stops it from starting.
#include <gtest/gtest.h>

#include "AccountDb.h"
#include "ServerProcess.h"
#include "core/Md5.h"
#include "support/TempDir.h"

namespace fw::server {
namespace {

TEST(ProgramTest, AddAccountReadsThePasswordFromStandardInput) {
  test::TempDir dir;
  auto data = dir.path().string();
  {
    ServerProcess add({{"add-account", "7777", "--password-stdin", "--name", "Stdin User", "--data", data},
                       "s3cret\n"});
    EXPECT_EQ(add.Wait(), 0) << add.output();
  }
  auto db = AccountDb::Open(data, nullptr);
  ASSERT_TRUE(db);
  auto account = db->Find(7777);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->key, core::Md5::Of("s3cret"));
  EXPECT_EQ(account->name, "Stdin User");

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int exit;
    const char* message;
  } cases[] = {
      {"empty standard input", {"add-account", "7778", "--password-stdin", "--data", data}, "", 2,
       "1 to 15 characters"},
      {"a password too long", {"add-account", "7778", "--password-stdin", "--data", data}, "0123456789abcdef\n", 2,
       "1 to 15 characters"},
      {"the help names the option", {"add-account"}, "", 2, "--password-stdin"},
  };
  for (const auto& c : cases) {
    ServerProcess p({c.args, c.input});
    EXPECT_EQ(p.Wait(), c.exit) << c.what;
    EXPECT_NE(p.output().find(c.message), std::string::npos) << c.what << ": " << p.output();
  }
  EXPECT_FALSE(db->Find(7778));
}

}  // namespace
}  // namespace fw::server
