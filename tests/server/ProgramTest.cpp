// The fernwright-server program itself, run as a child process: its admin commands and how it
// reports what stops it from starting.
#include <gtest/gtest.h>

#include <fstream>

#include "AccountDb.h"
#include "MailAndNews.h"
#include "support/ServerProcess.h"
#include "TestDatabase.h"
#include "core/Md5.h"
#include "support/TempDir.h"

namespace fw::server {

using fw::test::ServerProcess;
namespace {

TEST(ProgramTest, AddAccountReadsThePasswordFromStandardInput) {
  test::TempDir dir;
  auto data = dir.path().string();
  {
    ServerProcess add(
        {{"add-account", "7777", "--password-stdin", "--name", "Stdin User", "--data", data}, "s3cret\n"});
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
      {"empty standard input",
       {"add-account", "7778", "--password-stdin", "--data", data},
       "",
       2,
       "1 to 15 characters"},
      {"a password too long",
       {"add-account", "7778", "--password-stdin", "--data", data},
       "0123456789abcdef\n",
       2,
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

// Whatever stops the program from starting, it says what and why on one line and exits 1.
TEST(ProgramTest, StartUpFailuresAreNamedAndEndTheProgram) {
  test::TempDir dir;
  ServerProcess running(
      {{"--listen", "127.0.0.1:0", "--data", (dir.path() / "a").string(), "--history-days", "1"}, ""});
  int port = running.Port();
  ASSERT_GT(port, 0) << running.output();
  std::filesystem::create_directories(dir.path() / "file");
  { std::ofstream(dir.path() / "file" / "data") << "not a folder"; }
  auto data = (dir.path() / "b").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"port taken",
       {"--listen", "127.0.0.1:" + std::to_string(port), "--data", data},
       "cannot bind 127.0.0.1:" + std::to_string(port) + ": Address already in use"},
      {"not an address", {"--listen", "no.such.host:1", "--data", data}, "invalid listen address no.such.host"},
      {"data folder is a file",
       {"--listen", "127.0.0.1:0", "--data", (dir.path() / "file" / "data").string()},
       "cannot open " + (dir.path() / "file" / "data" / "accounts.db").string() + ": Not a directory"},
      {"a market on SQLite", {"--role", "market", "--data", data}, "--role market and --role session need --database"},
      {"a session process on SQLite",
       {"--role", "session", "--listen", "127.0.0.1:0", "--data", data},
       "--role market and --role session need --database"},
  };
  for (const auto& c : cases) {
    ServerProcess p({c.args, ""});
    EXPECT_EQ(p.Wait(), 1) << c.what;
    EXPECT_NE(p.output().find("fernwright-server: " + c.message), std::string::npos) << c.what << ": " << p.output();
  }

  // Out of descriptors at each step of the start-up in turn.
  std::string all;
  for (rlim_t files = 5; files <= 12; ++files) {
    ServerProcess p(
        {{"--listen", "127.0.0.1:0", "--data", (dir.path() / "c").string(), "--history-days", "1"}, "", files});
    EXPECT_EQ(p.Wait(), 1) << files << ": " << p.output();
    bool named = p.output().find("Too many open files") != std::string::npos ||
                 p.output().find("unable to open database file") != std::string::npos;
    EXPECT_TRUE(named) << files << ": " << p.output();
    all += p.output();
  }
  for (const char* call : {"(socket)", "(epoll_create1)", "(eventfd)", "for the build threads"})
    EXPECT_NE(all.find(call), std::string::npos) << call << " in\n" << all;
}

// The admin commands and the server take either --data DIR or --database URI.
class ProgramDatabaseTest : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, ProgramDatabaseTest, kBothBackends, BackendName);

TEST_P(ProgramDatabaseTest, AdminCommandsAndTheServerUseTheDatabaseNamed) {
  TestDatabase base(GetParam());
  ASSERT_TRUE(base.ok()) << base.error();
  auto with = [&](std::vector<std::string> args) {
    for (const auto& o : base.ProgramOptions()) args.push_back(o);
    return args;
  };
  struct Step {
    std::vector<std::string> args;
    std::string input;
  } steps[] = {
      {with({"add-account", "8888", "--password-stdin", "--name", "Piped", "--balance", "2500"}), "pw8888\n"},
      {with({"send-mail", "--to", "8888", "--subject", "Hello", "--body", "Mail body"}), ""},
      {with({"send-news", "--subject", "Headline", "--body", "News body"}), ""},
  };
  for (const auto& step : steps) {
    ServerProcess p({step.args, step.input});
    EXPECT_EQ(p.Wait(), 0) << step.args[0] << ": " << p.output();
  }
  {
    auto db = AccountDb::Open(base.place(), nullptr);
    ASSERT_TRUE(db);
    auto account = db->Find(8888);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->key, core::Md5::Of("pw8888"));
    EXPECT_EQ(account->balance, 2500);
    MailAndNews store(*db);
    EXPECT_EQ(store.PendingMail(8888).size(), 2u);  // the welcome mail and the one sent
    auto news = store.TakeNewNews();
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(store.NewsText(news[0].id), "News body");
  }
  ServerProcess server({with({"--listen", "127.0.0.1:0", "--history-days", "1"}), ""});
  EXPECT_GT(server.Port(), 0) << server.output();
}

// The roles as programs: a market without --listen opens no port, a session process serves one.
TEST(ProgramTest, RolesStartOnPostgresql) {
  TestDatabase base(Backend::Postgres);
  ASSERT_TRUE(base.ok()) << base.error();
  ServerProcess market({{"--role", "market", "--database", base.place().uri, "--history-days", "1"}, ""});
  EXPECT_TRUE(market.WaitForOutput("no client port, role market")) << market.output();
  ServerProcess session(
      {{"--role", "session", "--listen", "127.0.0.1:0", "--database", base.place().uri, "--history-days", "1"}, ""});
  EXPECT_GT(session.Port(), 0) << session.output();
  EXPECT_NE(session.output().find("role session"), std::string::npos) << session.output();
  ServerProcess unknown({{"--role", "sessions", "--database", base.place().uri}, ""});
  EXPECT_EQ(unknown.Wait(), 2);  // the usage
  kill(market.pid(), SIGTERM);
  EXPECT_EQ(market.Wait(), 0);  // SIGTERM ends it cleanly
}

// A password on the command line would show in the process list: refused before anything is opened.
TEST(ProgramTest, APasswordInTheDatabaseUriIsRefused) {
  const std::string uri = "postgresql://trader:secret@localhost:1/none";
  std::vector<std::vector<std::string>> commands = {
      {"--listen", "127.0.0.1:0", "--database", uri},
      {"send-news", "--subject", "S", "--body", "B", "--database", uri},
      {"migrate", "--data", "/nonexistent", "--database", "host=localhost password=secret"},
  };
  for (const auto& args : commands) {
    ServerProcess p({args, ""});
    EXPECT_NE(p.Wait(), 0) << args[0];
    EXPECT_NE(p.output().find("--database takes no password"), std::string::npos) << args[0] << ": " << p.output();
  }
}

}  // namespace
}  // namespace fw::server
