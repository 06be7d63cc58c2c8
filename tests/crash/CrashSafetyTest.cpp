// Every file the terminal rewrites whole, rewritten over and over by a child process through the
// program's own writer and killed (SIGKILL) at random points: after each kill the file must be
// exactly the old or the new version and load again; what the kill left behind is only
// temporaries that the start-up clean-up removes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "alerts/AlertTable.h"
#include "alerts/MailStore.h"
#include "core/AccountsList.h"
#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/ServerSettings.h"
#include "history/HistoryCenter.h"
#include "market/SecuritiesDatabase.h"
#include "support/MailFixtures.h"
#include "support/SymbolFixtures.h"
#include "support/TempDir.h"

namespace fw {
namespace {

constexpr int kKillsPerFile = 34;  // 204 kills over the six files
constexpr int kMonday = 1704067200;

// One rewritten file: Write(v) replaces it with version v (0 or 1) through the program's writer
// and runs in the child; Loads(v) reads it back through the program's reader in the parent.
struct Target {
  std::string name;
  std::filesystem::path file;
  std::function<bool(int version)> write;
  std::function<bool(int version)> loads;
};

std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
  return core::ReadFileBytes(file, 1 << 24).value_or(std::vector<uint8_t>{});
}

std::vector<core::Bar> HourlyBars(double start) {
  std::vector<core::Bar> bars;
  for (int i = 0; i < 200; ++i) {
    const double p = start + 0.0001 * i;
    bars.push_back(core::MakeBar(kMonday + i * 3600, p, p - 0.0005, p + 0.0005, p + 0.0002, 10 + i));
  }
  return bars;
}

// Rewrites the target in a loop until killed; exits with 3 when a write fails. The first byte on
// `ready` says that the loop has begun.
[[noreturn]] void RewriteForever(const Target& target, int ready) {
  const char go = 1;
  if (write(ready, &go, 1) != 1) _exit(4);
  for (int version = 1;; version ^= 1) {
    if (!target.write(version)) _exit(3);
  }
}

class CrashSafetyTest : public ::testing::Test {
 protected:
  CrashSafetyTest() {
    securities_.ReplaceSymbols({test::MakeSymbol("EURUSD", 1, 4), test::MakeSymbol("USDJPY", 2, 2)});
    for (int v = 0; v < 2; ++v) {
      for (int i = 0; i <= v * 2; ++i) {
        alerts::Alert a;
        a.symbol = i ? "USDJPY" : "EURUSD";
        a.value = 1.1 + i + v;
        a.event = "alert" + std::to_string(i);
        alertTables_[size_t(v)].Add(a);
      }
      for (int i = 0; i < 3 + v * 20; ++i) {
        core::AccountEntry e;
        e.number = 1000 + i;
        e.password = "pw" + std::to_string(i);
        e.server = "127.0.0.1:1950";
        e.name = "Account " + std::to_string(i);
        e.balance = 100.0 * i + v;
        accountLists_[size_t(v)].AddAccount(e);
      }
    }
  }

  std::vector<Target> Targets() {
    const auto profiles = core::ProfilesFolder();
    std::vector<Target> t;
    t.push_back(
        {"server.ini", profiles / "server.ini",
         [](int v) {
           core::ServerSettings s;
           s.SetAccount(5000 + v);
           s.SetPassword(v ? "second" : "first");
           s.SetHost(v ? "trade.example.test" : "127.0.0.1");
           return core::SaveServerSettings(s, core::ProfilesFolder() / "server.ini", 1000 + v);
         },
         [](int v) { return core::LoadServerSettings(core::ProfilesFolder() / "server.ini").Account() == 5000 + v; }});
    t.push_back({"accounts.ini", profiles / "accounts.ini",
                 [this](int v) {
                   accountLists_[size_t(v)].Save(core::ProfilesFolder() / "accounts.ini", true, 7000);
                   return true;
                 },
                 [](int v) {
                   core::AccountsList loaded;
                   loaded.Load(core::ProfilesFolder() / "accounts.ini");
                   return loaded.Count() == 3 + v * 20;
                 }});
    t.push_back({"securities.sym", profiles / "securities.sym",
                 [this](int v) {
                   // EURUSD stays: the series below belongs to it.
                   std::vector<core::SymbolRecord> symbols = {test::MakeSymbol("EURUSD", 1, 4),
                                                              test::MakeSymbol("USDJPY", 2, 2)};
                   for (int i = 0; i < v * 30; ++i)
                     symbols.push_back(test::MakeSymbol("S" + std::to_string(i), 3 + i, 4));
                   securities_.ReplaceSymbols(symbols);
                   return true;
                 },
                 [](int v) {
                   market::SecuritiesDatabase loaded(core::ProfilesFolder());
                   loaded.LoadSymbols();
                   return loaded.SymbolCount() == 2 + v * 30;
                 }});
    t.push_back({"EURUSD60.hst", core::BasesFolder() / "EURUSD60.hst",
                 [this](int v) {
                   const auto bars = HourlyBars(v ? 1.5 : 1.2);
                   // The first merge into an empty series is only kept for the next save.
                   history_.MergeBars(*series_, bars.data(), int(bars.size()));
                   history_.SaveSeries(*series_);
                   return true;
                 },
                 [this](int v) {
                   history::HistoryCenter loaded(securities_, core::BasesFolder());
                   history::SeriesSnapshot snapshot;
                   return loaded.OpenSeries("EURUSD", 60) && loaded.CopySeries("EURUSD", 60, snapshot) &&
                          snapshot.bars == HourlyBars(v ? 1.5 : 1.2);
                 }});
    t.push_back({"alerts.ini", profiles / "alerts.ini",
                 [this](int v) { return alertTables_[size_t(v)].Save(core::ProfilesFolder() / "alerts.ini"); },
                 [](int v) {
                   alerts::AlertTable loaded;
                   loaded.Load(core::ProfilesFolder() / "alerts.ini");
                   return loaded.Count() == 1 + v * 2;
                 }});
    t.push_back({"mail", mail_.MailPath(kMonday, 7),
                 [this](int v) {
                   const auto block =
                       test::MailBlock(kMonday, "Desk", 7, "Statement", std::string(v ? 3000 : 40, v ? 'b' : 'a'));
                   return mail_.StoreMail(block.data(), block.size());
                 },
                 [this](int v) {
                   auto mail = mail_.ReadMail(kMonday, 7);
                   return mail && mail->body == std::string(v ? 3000 : 40, v ? 'b' : 'a');
                 }});
    return t;
  }

  // The series object of EURUSD H1, through the download thread's interface.
  history::BarSeries* OpenSeries() {
    history_.OpenSeries("EURUSD", 60);
    history_.WantHistoryAll(1);
    auto job = history_.NextDownload(kMonday);
    return job ? job->series : nullptr;
  }

  test::TempInstall install_;
  market::SecuritiesDatabase securities_{core::ProfilesFolder()};
  history::HistoryCenter history_{securities_, core::BasesFolder()};
  alerts::MailStore mail_{core::MailboxFolder()};
  std::array<alerts::AlertTable, 2> alertTables_;
  std::array<core::AccountsList, 2> accountLists_;
  history::BarSeries* series_ = nullptr;
};

TEST_F(CrashSafetyTest, AKilledRewriteLeavesTheOldOrTheNewFile) {
  series_ = OpenSeries();
  ASSERT_NE(series_, nullptr);
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int midWrite = 0;
  for (const Target& target : Targets()) {
    SCOPED_TRACE(target.name);
    std::array<std::vector<uint8_t>, 2> versions;
    for (int v : {1, 0}) {
      ASSERT_TRUE(target.write(v));
      versions[size_t(v)] = Bytes(target.file);
      ASSERT_TRUE(target.loads(v));
    }
    ASSERT_NE(versions[0], versions[1]);
    ASSERT_FALSE(versions[0].empty());

    for (int kill = 0; kill < kKillsPerFile; ++kill) {
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(ready[0]);
        RewriteForever(target, ready[1]);
      }
      close(ready[1]);
      char go = 0;
      const bool started = read(ready[0], &go, 1) == 1;
      close(ready[0]);
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(started);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer failed, status " << status;

      const auto bytes = Bytes(target.file);
      const int version = bytes == versions[1] ? 1 : 0;
      ASSERT_TRUE(bytes == versions[version]) << "kill " << kill << ": " << bytes.size() << " bytes, neither version";
      ASSERT_TRUE(target.loads(version)) << "kill " << kill;
      midWrite += core::RemoveStaleTemporaries(core::InstallFolder());
      ASSERT_EQ(Bytes(target.file), versions[size_t(version)]) << "the clean-up touched the file";
    }
  }
  // Some kills must have landed inside a write (between the temporary's creation and the rename),
  // or the test has not shown anything.
  EXPECT_GT(midWrite, 0);
  std::printf("%d of %d kills left a temporary behind\n", midWrite, 6 * kKillsPerFile);
}

}  // namespace
}  // namespace fw
