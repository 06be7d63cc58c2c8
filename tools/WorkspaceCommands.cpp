// show-workspace and show-shortcuts: the desktop layout files, field by field.
#include <cstdio>
#include <string>

#include "FileChecks.h"
#include "Tool.h"
#include "core/Shortcuts.h"
#include "core/Workspace.h"

namespace fw::tool {
namespace {

// Turns a chart window's state into the word that ends its line in ShowWorkspace. A value outside
// the three named ones gives "?", so the pointer handed to printf is never null.
const char* StateName(core::ChartWindowState state) {
  switch (state) {
    case core::ChartWindowState::Normal: return "normal";
    case core::ChartWindowState::Maximised: return "maximised";
    case core::ChartWindowState::Minimised: return "minimised";
  }
  return "?";
}

// One workspace.dat: the main window, its charts and its lists.
int ShowWorkspace(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool show-workspace FILE\n");
    return 2;
  }
  const std::filesystem::path file = args[0];
  const FileCheck check = CheckFile(file, core::WorkspaceFileProblem);
  // Absence is a normal state with exit code 0, and it is settled before the damage test, which is
  // false for an absent file.
  if (!check.present) {
    std::printf("%s (absent: the default layout)\n", args[0].c_str());
    return 0;
  }
  // Nothing has gone to standard output yet, so a damaged file yields only its problem on standard
  // error and exit code 1.
  if (check.Damaged()) return ExitFor(args[0], check);
  const core::Workspace w = core::LoadWorkspace(file).workspace;
  std::printf("%s\n", args[0].c_str());
  std::printf("  full screen      %s\n", w.fullScreen ? "yes" : "no");
  std::printf("  chart area       %s\n", w.chartArea == core::ChartArea::Tabs ? "tabs" : "sub-windows");
  // The index counts from 0 and a negative one means no chart. It is shown with 1 added to match
  // the numbers in the chart list below: index 0 is chart 1.
  if (w.activeChart < 0) std::printf("  active chart     none\n");
  else std::printf("  active chart     %d\n", w.activeChart + 1);
  std::printf("  terminal tab     %d\n", w.terminalTab);
  // The geometry and the window state are shown only by their length in bytes, not by content.
  std::printf("  window geometry  %zu bytes\n", w.geometry.size());
  std::printf("  window state     %zu bytes\n", w.windowState.size());
  std::printf("  charts           %zu\n", w.charts.size());
  for (size_t i = 0; i < w.charts.size(); ++i) {
    const core::WorkspaceChart& c = w.charts[i];
    // The widths pad but do not cut: a symbol longer than 11 characters prints whole and pushes
    // the rest of its line to the right.
    std::printf("    %zu  %-11s %6d min  %-31s at %d,%d size %dx%d  %s\n", i + 1, c.symbol.c_str(), c.period,
                c.profile.c_str(), c.rect.x, c.rect.y, c.rect.width, c.rect.height, StateName(c.state));
  }
  std::printf("  lists            %zu\n", w.lists.size());
  for (const core::WorkspaceList& l : w.lists) {
    std::string columns;
    // Joins the columns in stored order, each as its width with a mark when not visible: widths 80
    // and 60, the second hidden, give "80, 60 hidden".
    for (const core::WorkspaceColumn& col : l.columns) {
      if (!columns.empty()) columns += ", ";
      columns += std::to_string(col.width) + (col.visible ? "" : " hidden");
    }
    std::printf("    %-15s %s\n", l.name.c_str(), columns.empty() ? "(no columns)" : columns.c_str());
  }
  return 0;
}

// One shortcuts.dat: each command the user rebound and its keys.
int ShowShortcuts(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool show-shortcuts FILE\n");
    return 2;
  }
  const std::filesystem::path file = args[0];
  const FileCheck check = CheckFile(file, core::ShortcutsFileProblem);
  if (!check.present) {
    std::printf("%s (absent: every command has its default)\n", args[0].c_str());
    return 0;
  }
  if (check.Damaged()) return ExitFor(args[0], check);
  const core::Shortcuts s = core::LoadShortcuts(file).shortcuts;
  // The count includes bindings with empty keys; such a command is still listed, with "(none)" in
  // place of its keys.
  std::printf("%s: %zu binding(s)\n", args[0].c_str(), s.bindings.size());
  for (const core::ShortcutBinding& b : s.bindings)
    std::printf("  %-31s %s\n", b.command.c_str(), b.keys.empty() ? "(none)" : b.keys.c_str());
  return 0;
}

// Each use defines a static object named after its source line, so two registrations must not
// share a line.
FW_TOOL_COMMAND("show-workspace", "FILE", ShowWorkspace);
FW_TOOL_COMMAND("show-shortcuts", "FILE", ShowShortcuts);

}  // namespace
}  // namespace fw::tool
