// verify on an installation written by the program's own writers, then with files damaged one by one.
#include <gtest/gtest.h>

#include "ToolRun.h"
#include "alerts/AlertTable.h"
#include "alerts/MailStore.h"
#include "core/AccountsList.h"
#include "core/NoticeChoices.h"
#include "core/Files.h"
#include "core/ServerSettings.h"
#include "core/Shortcuts.h"
#include "core/Workspace.h"
#include "drawings/DrawingStore.h"
#include "drawings/DrawingsFile.h"
#include "drawings/IndicatorAlertsFile.h"
#include "drawings/LineAlertsFile.h"
#include "history/HistoryCenter.h"
#include "inds/ChartFont.h"
#include "inds/ChartModel.h"
#include "link/MailBlock.h"
#include "market/SecuritiesDatabase.h"
#include "support/SymbolFixtures.h"
#include "support/TempDir.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

using test::Has;
using test::ToolRun;

// RunTool hands the command to a shell, so the single quotes keep a path with spaces as one
// argument; the path itself must hold no single quote.
ToolRun Verify(const fs::path& dir) { return test::RunTool("verify '" + dir.string() + "'"); }

// Every data file, each written as the terminal writes it.
void WriteInstallation(const fs::path& dir) {
  // The folders for workspaces/Main and drawings are not made here, so a test that passes also
  // shows that their writers create them.
  const fs::path profiles = dir / "profiles";
  fs::create_directories(profiles / "default");
  fs::create_directories(dir / "bases");
  fs::create_directories(dir / "mailbox");
  core::ServerSettings settings;
  settings.SetAccount(4242);
  settings.SetPassword("secret");
  // ASSERT_TRUE leaves only the function it stands in, so a failed write stops this helper while
  // the calling test runs on and then reports the files that were not written.
  ASSERT_TRUE(core::SaveServerSettings(settings, profiles / "server.ini", 1'700'000'000));
  core::AccountsList accounts;
  accounts.AddAccount({4242, "secret", "127.0.0.1:1950", 1, "Jo", "", 100});
  accounts.Save(profiles / "accounts.ini", true, 1'700'000'000);

  market::SecuritiesDatabase securities(profiles);
  // Both securities files come from this one database: the symbols end up in securities.sym, and
  // SaveMarketWatch below writes the shown ones to securities.dat.
  securities.ReplaceSymbols({test::MakeSymbol("EURUSD", 1), test::MakeSymbol("USDJPY", 2, 2)});
  securities.ShowSymbol("EURUSD");
  ASSERT_TRUE(securities.SaveMarketWatch());

  history::HistoryCenter history(securities, dir / "bases");
  // The symbol and the period in minutes make the file name the tests look for,
  // bases/EURUSD60.hst.
  ASSERT_TRUE(history.OpenSeries("EURUSD", 60));
  // Ticks 3600 seconds apart fall into five different hours, so the 60-minute series has more than
  // one bar. The damage case that cuts inside the second record depends on that.
  for (int i = 0; i < 5; ++i)
    history.AddTick({1'700'000'000 + i * 3600, "EURUSD", 1.1 + i * 0.001, 1.1002 + i * 0.001});
  history.SaveAll();
  inds::ChartModel chart(history, securities);
  chart.SetSymbol("EURUSD");
  ASSERT_TRUE(chart.SaveProfile(profiles / "default" / "chart.chr"));

  alerts::AlertTable alertTable;
  alerts::Alert alert;
  alert.symbol = "EURUSD";
  alert.value = 1.2;
  alert.event = "alert";
  alertTable.Add(alert);
  ASSERT_TRUE(alertTable.Save(profiles / "alerts.ini"));

  alerts::MailStore mail(dir / "mailbox");
  // The time and the number 7 become the file name 1700000000.7, and the header carries them too,
  // which lets verify compare the two.
  const auto block = link::BuildMailBlock(1'700'000'000, "Desk", 7, "Welcome", "Hello");
  ASSERT_TRUE(mail.StoreMail(block.data(), block.size()));

  core::NoticeChoices choices;
  choices.Set(core::NoticeNewMail, false);
  ASSERT_TRUE(core::SaveNoticeChoices(profiles / "notifications.dat", choices));

  core::Shortcuts shortcuts;
  // This single binding fixes the size in the damage table: the 12-byte head and 64 bytes for the
  // binding make the 76 bytes the head declares.
  shortcuts.Set("NewOrder", "F9");
  ASSERT_TRUE(core::SaveShortcuts(profiles / "shortcuts.dat", shortcuts));
  core::Workspace workspace;
  // These three bytes count in the declared size: the cut workspace is reported as needing at
  // least 107 bytes, where a one-chart layout without geometry needs 104.
  workspace.geometry = {1, 2, 3};
  workspace.charts = {{"EURUSD", 60, "chart-1.chr", {0, 0, 400, 300}, core::ChartWindowState::Normal}};
  workspace.activeChart = 0;
  ASSERT_TRUE(core::SaveWorkspace(profiles / "workspaces" / "Main" / "workspace.dat", workspace));
  // The workspace names chart-1.chr as its chart's file, so the profile goes into the same folder,
  // after the workspace file has been written there.
  ASSERT_TRUE(chart.SaveProfile(profiles / "workspaces" / "Main" / "chart-1.chr"));
  ASSERT_TRUE(inds::SaveChartFontSize(profiles / "chartfont.dat", 110));

  drawings::DrawingStore eurusd("EURUSD");
  // The anchors lie 7200 seconds apart, at the times and first prices of ticks 0 and 2 above: 1.1
  // and 1.1 + 2 * 0.001 = 1.102.
  eurusd.Add(drawings::MakeDrawing(drawings::DrawingKind::TrendLine,
                                   {drawings::Anchor{1'700'000'000, 1.1}, drawings::Anchor{1'700'007'200, 1.102}}));
  ASSERT_TRUE(eurusd.Save(profiles / "drawings" / "EURUSD.drw"));
  ASSERT_TRUE(
      drawings::SaveLineAlerts(profiles / "linealerts.dat", {{"EURUSD", 1, drawings::CrossDirection::Up, true}}));
  ASSERT_TRUE(drawings::SaveIndicatorAlerts(
      profiles / "indalerts.dat",
      {{"EURUSD", 60, "RSI", ">RSI\nperiod=14\n<RSI\n", 0, 70, drawings::CrossDirection::Up}}));
}

TEST(VerifyCommand, AcceptsAnInstallationWrittenByTheProgram) {
  test::TempDir dir;
  WriteInstallation(dir.path());
  const ToolRun r = Verify(dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  // The line break added to each text makes "ok" the end of the line, so a file reported as ok
  // with something after it would fail. A file newly added to WriteInstallation needs its line
  // here as well.
  for (const char* line :
       {"profiles/server.ini: ok", "profiles/accounts.ini: ok", "profiles/securities.sym: ok",
        "profiles/securities.dat: ok", "profiles/alerts.ini: ok", "profiles/default/chart.chr: ok",
        "bases/EURUSD60.hst: ok", "mailbox/1700000000.7: ok", "profiles/notifications.dat: ok",
        "profiles/shortcuts.dat: ok", "profiles/workspaces/Main/workspace.dat: ok",
        "profiles/workspaces/Main/chart-1.chr: ok", "profiles/chartfont.dat: ok", "profiles/drawings/EURUSD.drw: ok",
        "profiles/linealerts.dat: ok", "profiles/indalerts.dat: ok"})
    EXPECT_TRUE(Has(r.out, std::string(line) + "\n")) << line << "\n" << r.out;
}

// A new installation has no data files: nothing is damaged.
TEST(VerifyCommand, AbsentFilesAreNoError) {
  test::TempDir dir;
  // The workspace folder exists without its file, which is what makes verify print an absent line
  // for that workspace; a workspace is looked for by its folder.
  fs::create_directories(dir.path() / "profiles" / "workspaces" / "Empty");
  const ToolRun r = Verify(dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "profiles/server.ini: absent\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "profiles/shortcuts.dat: absent\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "profiles/workspaces/Empty/workspace.dat: absent\n")) << r.out;
  // A folder that does not exist is a different failure from damaged data: status 2 here, 1 for
  // damage, and 0 when files are merely absent.
  EXPECT_EQ(Verify(dir.path() / "none").status, 2);
}

// Each damage is named on its file's line, and the command fails.
TEST(VerifyCommand, NamesEachDamagedFile) {
  // The reason is searched for as part of the output, so it may stop before the end of the
  // message. The size must be below the written size, because resize_file would otherwise lengthen
  // the file with zeros.
  struct Case {
    const char* file;
    uintmax_t size;  // the file is cut to this many bytes
    const char* reason;
  };
  // Sums show where the cut falls. For the history, 144 + 40 + 13 = 197 bytes keep the header, one
  // whole record and 13 bytes of the next. For the line alerts, 16 + 23 = 39 is one byte short of
  // the head and one 24-byte record. Sizes such as 11, 9 or 7 end inside the head, which gives
  // "too short" instead of "truncated". A change to a file's layout, or to what WriteInstallation
  // puts in it, changes these numbers.
  const Case cases[] = {
      {"bases/EURUSD60.hst", 144 + 40 + 13, "bases/EURUSD60.hst: truncated: a partial record of 13 of its 40 bytes"},
      {"bases/EURUSD60.hst", 100, "bases/EURUSD60.hst: truncated: 100 bytes, shorter than the 144-byte header"},
      {"profiles/server.ini", 451, "profiles/server.ini: truncated: 451 bytes"},
      {"profiles/accounts.ini", 1000, "profiles/accounts.ini: truncated: 1000 bytes"},
      {"profiles/securities.sym", 672 + 10, "profiles/securities.sym: truncated: a partial record of 10"},
      {"profiles/securities.dat", 79, "profiles/securities.dat: truncated: a partial record of 79"},
      {"profiles/alerts.ini", 100, "profiles/alerts.ini: truncated: a partial record of 100"},
      {"profiles/default/chart.chr", 500, "profiles/default/chart.chr: truncated: 500 bytes"},
      {"mailbox/1700000000.7", 200, "mailbox/1700000000.7: truncated: 200 bytes"},
      {"profiles/notifications.dat", 7, "profiles/notifications.dat: too short: 7 bytes"},
      {"profiles/shortcuts.dat", 11, "profiles/shortcuts.dat: too short: 11 bytes"},
      {"profiles/shortcuts.dat", 12 + 30, "profiles/shortcuts.dat: truncated: 42 bytes, the head declares 76"},
      {"profiles/workspaces/Main/workspace.dat", 20, "profiles/workspaces/Main/workspace.dat: too short: 20 bytes"},
      {"profiles/workspaces/Main/workspace.dat", 50,
       "profiles/workspaces/Main/workspace.dat: truncated: 50 bytes, the head declares at least 107"},
      {"profiles/workspaces/Main/chart-1.chr", 500, "profiles/workspaces/Main/chart-1.chr: truncated: 500 bytes"},
      {"profiles/chartfont.dat", 9, "profiles/chartfont.dat: too short: 9 bytes"},
      {"profiles/drawings/EURUSD.drw", 24 + 60,
       "profiles/drawings/EURUSD.drw: record 1: truncated: 60 bytes, shorter than a record's 68"},
      {"profiles/linealerts.dat", 16 + 23, "profiles/linealerts.dat: 39 bytes where 1 records make 40"},
      {"profiles/indalerts.dat", 16 + 30,
       "profiles/indalerts.dat: record 1: truncated: 30 bytes, shorter than a record's 40"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh installation, so the damage of one case cannot be counted in the
    // next.
    test::TempDir dir;
    WriteInstallation(dir.path());
    fs::resize_file(dir.path() / c.file, c.size);
    const ToolRun r = Verify(dir.path());
    EXPECT_EQ(r.status, 1) << c.file << "\n" << r.out;
    EXPECT_TRUE(Has(r.out, c.reason)) << c.reason << "\n" << r.out;
    // The count shows that the cut file alone is reported and that its neighbours still pass.
    EXPECT_TRUE(Has(r.out, "1 damaged file(s)")) << r.out;
  }
  // A mail whose name is not its own.
  test::TempDir dir;
  WriteInstallation(dir.path());
  // The bytes stay whole and only the name changes, so the error must come from comparing the name
  // with the header, not from a size check.
  fs::rename(dir.path() / "mailbox" / "1700000000.7", dir.path() / "mailbox" / "1700000000.8");
  const ToolRun r = Verify(dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, "mailbox/1700000000.8: its header names it 1700000000.7")) << r.out;
}

// A drawings file under another symbol's name is foreign.
TEST(VerifyCommand, NamesAForeignDrawingsFile) {
  test::TempDir dir;
  WriteInstallation(dir.path());
  // The file keeps its valid content, so verify has to compare the symbol stored inside, EURUSD,
  // with the one in the file name, GBPUSD.
  fs::rename(dir.path() / "profiles" / "drawings" / "EURUSD.drw", dir.path() / "profiles" / "drawings" / "GBPUSD.drw");
  const ToolRun r = Verify(dir.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, "profiles/drawings/GBPUSD.drw: foreign: the drawings of EURUSD, not of GBPUSD\n")) << r.out;
}

}  // namespace
}  // namespace fw
