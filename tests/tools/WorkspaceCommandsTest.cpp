// fernwright-tool show-workspace and show-shortcuts, run as a program: the fields of files the
// program's writers made, absent files as the defaults, and damaged ones failing with their reason.
#include <gtest/gtest.h>

#include "ToolRun.h"
#include "core/Shortcuts.h"
#include "core/Workspace.h"
#include "support/TempDir.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

using test::Has;
using test::RunTool;
using test::ToolRun;

// Quotes a path for the shell that RunTool starts; the path must hold no single quote itself.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(WorkspaceCommands, ShowWorkspaceListsTheLayout) {
  test::TempDir dir;
  const fs::path file = dir.path() / "workspace.dat";
  core::Workspace w;
  // The tool prints only the lengths of these two byte blocks, so their values do not matter. A
  // length of 300 does not fit in one byte, so a length cut to a byte would show here.
  w.geometry.assign(66, 1);
  w.windowState.assign(300, 2);
  w.chartArea = core::ChartArea::SubWindows;
  // The index counts from 0 and the tool prints it from 1, so 1 is listed as chart 2. The terminal
  // tab below is printed as stored.
  w.activeChart = 1;
  w.terminalTab = 3;
  // The four numbers are x, y, width and height: {20, 30, 500, 400} is listed as "at 20,30 size
  // 500x400".
  w.charts = {{"EURUSD", 60, "chart-1.chr", {0, 0, 640, 480}, core::ChartWindowState::Normal},
              {"USDJPY", 1440, "chart-2.chr", {20, 30, 500, 400}, core::ChartWindowState::Maximised}};
  // A column is its width and whether it is shown, so {120, false} becomes "120 hidden". A list
  // without columns is still listed and counted.
  w.lists = {{"Trade", {{80, true}, {120, false}}}, {"Journal", {}}};
  ASSERT_TRUE(core::SaveWorkspace(file, w));
  const ToolRun r = RunTool("show-workspace " + Quote(file));
  EXPECT_EQ(r.status, 0) << r.out;
  // The texts include their padding and line breaks, so a change of the column widths in the
  // tool's output must be made here too.
  for (const char* line : {
           "  full screen      no\n",
           "  chart area       sub-windows\n",
           "  active chart     2\n",
           "  terminal tab     3\n",
           "  window geometry  66 bytes\n",
           "  window state     300 bytes\n",
           "  charts           2\n",
           "    1  EURUSD          60 min  chart-1.chr                     at 0,0 size 640x480  normal\n",
           "    2  USDJPY        1440 min  chart-2.chr                     at 20,30 size 500x400  maximised\n",
           "  lists            2\n",
           "    Trade           80, 120 hidden\n",
           "    Journal         (no columns)\n",
       })
    EXPECT_TRUE(Has(r.out, line)) << line << r.out;
}

TEST(WorkspaceCommands, ShowShortcutsListsTheBindings) {
  test::TempDir dir;
  const fs::path file = dir.path() / "shortcuts.dat";
  core::Shortcuts s;
  s.Set("NewOrder", "Ctrl+Shift+N");
  s.Set("Help", "");
  ASSERT_TRUE(core::SaveShortcuts(file, s));
  const ToolRun r = RunTool("show-shortcuts " + Quote(file));
  EXPECT_EQ(r.status, 0) << r.out;
  // Both bindings count, including the one listed as (none) below.
  EXPECT_TRUE(Has(r.out, ": 2 binding(s)\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  NewOrder                        Ctrl+Shift+N\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "  Help                            (none)\n")) << r.out;
}

// An absent file is the defaults; a damaged one fails the command with the reader's reason.
TEST(WorkspaceCommands, AbsentAndDamagedFiles) {
  test::TempDir dir;
  const fs::path workspace = dir.path() / "workspace.dat";
  const fs::path shortcuts = dir.path() / "shortcuts.dat";
  // Neither file has been written yet; an absent file is a success with status 0, unlike the
  // damaged ones further down.
  ToolRun r = RunTool("show-workspace " + Quote(workspace));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "(absent: the default layout)")) << r.out;
  r = RunTool("show-shortcuts " + Quote(shortcuts));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "(absent: every command has its default)")) << r.out;

  core::Workspace w;
  // The active chart is left at its default, which the tool shows as "none" although the layout
  // has a chart.
  w.charts = {{"EURUSD", 60, "chart-1.chr", {}, core::ChartWindowState::Normal}};
  ASSERT_TRUE(core::SaveWorkspace(workspace, w));
  r = RunTool("show-workspace " + Quote(workspace));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "  active chart     none\n")) << r.out;
  // 60 bytes still hold the head, so the reader can tell that at least 104 are needed and name
  // both numbers.
  fs::resize_file(workspace, 60);
  r = RunTool("show-workspace " + Quote(workspace));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, "workspace.dat: truncated: 60 bytes, the head declares at least 104\n")) << r.out;
  // The file is rejected before a field is printed: even the "charts" line, whose count a 60-byte
  // file might still give, must not appear.
  EXPECT_FALSE(Has(r.out, "charts")) << r.out;

  core::Shortcuts s;
  s.Set("NewOrder", "F9");
  ASSERT_TRUE(core::SaveShortcuts(shortcuts, s));
  // Three bytes are less than the 12-byte head, so no declared size can be read and the reason is
  // "too short".
  fs::resize_file(shortcuts, 3);
  r = RunTool("show-shortcuts " + Quote(shortcuts));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, "shortcuts.dat: too short: 3 bytes\n")) << r.out;

  // Wrong usage, here a missing argument and then one too many, gives status 2, apart from the 1
  // of a damaged file.
  EXPECT_EQ(RunTool("show-workspace").status, 2);
  EXPECT_EQ(RunTool("show-shortcuts a b").status, 2);
}

}  // namespace
}  // namespace fw
