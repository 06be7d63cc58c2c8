// show-line-alerts and show-indicator-alerts: the alerts on drawn lines and on indicators, one a line.
#include <algorithm>
#include <cstdio>
#include <string>

#include "FileChecks.h"
#include "Tool.h"
#include "drawings/IndicatorAlertsFile.h"
#include "drawings/LineAlertsFile.h"

namespace fw::tool {
namespace {

// Both commands of this file print directions through here. The "?" after the switch covers a
// value outside the three named ones, so the result is never null and can go straight to %s.
const char* DirectionName(drawings::CrossDirection d) {
  switch (d) {
    case drawings::CrossDirection::Up: return "up";
    case drawings::CrossDirection::Down: return "down";
    case drawings::CrossDirection::Either: return "either way";
  }
  return "?";
}

// Returns 2 for wrong usage, 0 for an absent or whole file and 1 for a damaged one, which is
// reported without listing any alert.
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

// The parameters are the indicator's profile section: its key lines, shown after the name.
std::string KeysOf(const std::string& section) {
  std::string out;
  size_t at = 0;
  while (at < section.size()) {
    // On a last line without a newline find returns npos, and min brings that back to the
    // section's size. Then at becomes size + 1 and the loop ends.
    const size_t end = std::min(section.find('\n', at), section.size());
    const std::string line = section.substr(at, end - at);
    at = end + 1;
    // Lines starting with '>' or '<' mark the section's bounds and are not keys. A section of
    // ">x", "period=14", "shift=0" and "<x" gives "period=14, shift=0".
    if (line.empty() || line[0] == '>' || line[0] == '<') continue;
    if (!out.empty()) out += ", ";
    // Each byte outside printable ASCII becomes one '?', so a two-byte UTF-8 character shows as
    // two.
    for (unsigned char c : line) out += c >= 0x20 && c < 0x7F ? char(c) : '?';
  }
  return out;
}

int ShowIndicatorAlerts(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool show-indicator-alerts FILE\n");
    return 2;
  }
  const std::filesystem::path file = args[0];
  const FileCheck check = CheckFile(file, drawings::IndicatorAlertsFileProblem);
  if (!check.present) {
    std::printf("%s (absent: no indicator alerts)\n", args[0].c_str());
    return 0;
  }
  // The loader runs only after this check, so a damaged file gives its problem on standard error
  // and no partial list.
  if (check.Damaged()) return ExitFor(args[0], check);
  const drawings::IndicatorAlertsRead read = drawings::LoadIndicatorAlerts(file);
  std::printf("%s: %zu alert(s)\n", args[0].c_str(), read.alerts.size());
  for (const drawings::IndicatorAlertDef& a : read.alerts) {
    std::string name;
    for (unsigned char c : a.indicator) name += c >= 0x20 && c < 0x7F ? char(c) : '?';
    char across[32];
    if (a.against != 0) std::snprintf(across, sizeof across, "line %d", a.against);
    else std::snprintf(across, sizeof across, "%.10g", a.level);
    std::printf("  %s period %d, %s line %d crossing %s %s, %s (%s)\n", a.symbol.c_str(), a.period, name.c_str(),
                a.line + 1, across, DirectionName(a.direction), a.enabled ? "enabled" : "disabled",
                KeysOf(a.params).c_str());
  }
  return 0;
}

FW_TOOL_COMMAND("show-indicator-alerts", "FILE", ShowIndicatorAlerts);

}  // namespace
}  // namespace fw::tool
