// show-line-alerts: the alerts on drawn lines, one a line.
#include <cstdio>
#include <string>

#include "FileChecks.h"
#include "Tool.h"
#include "drawings/LineAlertsFile.h"

namespace fw::tool {
namespace {

const char* DirectionName(drawings::CrossDirection d) {
  switch (d) {
    case drawings::CrossDirection::Up: return "up";
    case drawings::CrossDirection::Down: return "down";
    case drawings::CrossDirection::Either: return "either way";
  }
  return "?";
}

int ShowLineAlerts(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool show-line-alerts FILE\n");
    return 2;
  }
  const std::filesystem::path file = args[0];
  const FileCheck check = CheckFile(file, drawings::LineAlertsFileProblem);
  if (!check.present) {
    std::printf("%s (absent: no line alerts)\n", args[0].c_str());
    return 0;
  }
  if (check.Damaged()) return ExitFor(args[0], check);
  const drawings::LineAlertsRead read = drawings::LoadLineAlerts(file);
  std::printf("%s: %zu alert(s)\n", args[0].c_str(), read.alerts.size());
  for (const drawings::LineAlertDef& a : read.alerts)
    std::printf("  %s line #%u, crossing %s, %s\n", a.symbol.c_str(), a.id, DirectionName(a.direction),
                a.enabled ? "enabled" : "disabled");
  return 0;
}

FW_TOOL_COMMAND("show-line-alerts", "FILE", ShowLineAlerts);

}  // namespace
}  // namespace fw::tool
