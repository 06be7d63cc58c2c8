// verify: every data file of an installation read by the program's own readers, one line each.
#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "FileChecks.h"
#include "Tool.h"
#include "alerts/AlertTable.h"
#include "alerts/MailStore.h"
#include "core/NoticeChoices.h"
#include "core/AccountsList.h"
#include "core/ServerSettings.h"
#include "core/Shortcuts.h"
#include "core/Workspace.h"
#include "drawings/DrawingsFile.h"
#include "drawings/IndicatorAlertsFile.h"
#include "drawings/LineAlertsFile.h"
#include "history/HstFile.h"
#include "inds/ChartFont.h"
#include "inds/OneClickFile.h"
#include "inds/ChartProfile.h"
#include "market/SecuritiesDatabase.h"

namespace fw::tool {
namespace {

namespace fs = std::filesystem;

// Pairs a path with the check that knows its format. DataFiles fills the list and Verify runs the
// checks, so an item may name a file that does not exist.
struct Item {
  fs::path file;
  ProblemFn problem;
};

// The regular files directly in `folder` (sorted, so that the report is stable), optionally only
// those whose names end with `ext`.
std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& ext = {}) {
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error_code forms a missing or unreadable folder does not throw; the list simply stays
  // empty or ends early.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    // The length test must come first: the sizes are unsigned, so for a name shorter than ext the
    // subtraction would wrap round to a huge position and compare would throw.
    if (!ext.empty() && (name.size() < ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0))
      continue;
    files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The folders directly in `folder`, sorted.
std::vector<fs::path> FoldersIn(const fs::path& folder) {
  std::vector<fs::path> folders;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Plain files lying beside the folders are passed over.
    if (it->is_directory(ec)) folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

// Files with a fixed place are listed even when absent, so the report can say so; the others are
// listed only when found in their folders. The order here is the order of the report. A new kind
// of data file needs an entry here to be verified.
std::vector<Item> DataFiles(const fs::path& dir) {
  const fs::path profiles = dir / "profiles";
  std::vector<Item> items = {
      {profiles / "server.ini", core::ServerSettingsProblem},
      {profiles / "accounts.ini", core::AccountsList::FileProblem},
      {profiles / "securities.sym", market::SecuritiesDatabase::SymbolsFileProblem},
      {profiles / "securities.dat", market::SecuritiesDatabase::MarketWatchFileProblem},
      {profiles / "alerts.ini", alerts::AlertsFileProblem},
      {profiles / "default" / "chart.chr", inds::ChartProfileProblem},
      {profiles / "notifications.dat", core::NoticeChoicesProblem},
      {profiles / "shortcuts.dat", core::ShortcutsFileProblem},
      {profiles / "chartfont.dat", inds::ChartFontProblem},
      {profiles / "linealerts.dat", drawings::LineAlertsFileProblem},
      {profiles / "indalerts.dat", drawings::IndicatorAlertsFileProblem},
      {inds::OneClickPathBeside(profiles / "default" / "chart.chr"), inds::OneClickProblem},
  };
  for (const fs::path& folder : FoldersIn(profiles / "workspaces")) {
    // Added for every workspace folder without looking for it, so a folder lacking its
    // workspace.dat shows up as absent.
    items.push_back({folder / "workspace.dat", core::WorkspaceFileProblem});
    for (const fs::path& f : FilesIn(folder, ".chr")) items.push_back({f, inds::ChartProfileProblem});
    for (const fs::path& f : FilesIn(folder, "-oneclick.dat")) items.push_back({f, inds::OneClickProblem});
  }
  for (const fs::path& f : FilesIn(profiles / "drawings", ".drw")) items.push_back({f, drawings::DrawingsFileProblem});
  for (const fs::path& f : FilesIn(dir / "bases", ".hst")) items.push_back({f, history::HstFileProblem});
  // No ending is given, so every regular file in the mailbox folder is checked as mail.
  for (const fs::path& f : FilesIn(dir / "mailbox")) items.push_back({f, alerts::MailFileProblem});
  return items;
}

int Verify(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool verify DIR\n");
    return 2;
  }
  const fs::path dir = args[0];
  std::error_code ec;
  // Without this test a mistyped path would report its fixed files as absent and still return 0,
  // since absence is not damage.
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(stderr, "%s: not a folder\n", args[0].c_str());
    return 2;
  }
  int damaged = 0;
  for (const Item& item : DataFiles(dir)) {
    const FileCheck check = CheckFile(item.file, item.problem);
    // Names are shown relative to the given folder, such as profiles/server.ini.
    const std::string name = item.file.lexically_relative(dir).string();
    if (!check.present) std::printf("%s: absent\n", name.c_str());
    else if (check.Damaged()) std::printf("%s: %s\n", name.c_str(), check.problem.c_str());
    else std::printf("%s: ok\n", name.c_str());
    // Only damaged files count towards the exit code; an absent one is reported and otherwise
    // ignored.
    if (check.Damaged()) ++damaged;
  }
  if (damaged) std::printf("%d damaged file(s)\n", damaged);
  // The count is reduced to 1 because POSIX systems keep only the low eight bits of an exit
  // status: 256 damaged files would otherwise read as success.
  return damaged ? 1 : 0;
}

FW_TOOL_COMMAND("verify", "DIR", Verify);

}  // namespace
}  // namespace fw::tool
