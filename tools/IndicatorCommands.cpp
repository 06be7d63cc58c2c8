// indicator: runs one indicator over CSV bars from standard input and prints its value arrays,
// so that the terminal's results can be compared with another program's; show-chart-font: the
// chart font size in profiles/chartfont.dat; show-one-click: each chart's one-click trading state.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileChecks.h"
#include "Tool.h"
#include "core/Bar.h"
#include "inds/BarColumns.h"
#include "inds/ChartFont.h"
#include "inds/OneClickFile.h"
#include "inds/ChartRecord.h"
#include "inds/IndicatorFactory.h"

namespace fw::tool {
namespace {

// Cuts at every comma and keeps empty fields, so the field count is always the comma count plus
// one: "a,,b" gives three fields and an empty line gives one. ParseBar relies on this for its test
// of six. Quotes have no special meaning.
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// The whole text must be one number; blanks and tabs may follow it, and strtod itself skips
// leading white space. The result is written even when the parse fails, so a caller must look at
// the return value before using it.
bool ParseDouble(const std::string& text, double& out) {
  const char* s = text.c_str();
  char* end = nullptr;
  out = std::strtod(s, &end);
  // strtod leaves end at the start when it converts nothing, which is how an empty field is
  // refused.
  if (end == s) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0';
}

// Follows the rules of ParseDouble for blanks, but takes decimal digits only and leaves out
// untouched on failure. "12.5" fails because parsing stops at the point.
bool ParseInt(const std::string& text, int32_t& out) {
  const char* s = text.c_str();
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (end == s || v < INT32_MIN || v > INT32_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  out = int32_t(v);
  return true;
}

// One bar from "time,open,low,high,close,volume".
bool ParseBar(const std::string& line, core::Bar& bar) {
  // Low comes before high in this format. The chain stops at the first bad field and leaves the
  // bar partly filled, so the caller must drop a bar that failed.
  auto f = SplitCsv(line);
  return f.size() == 6 && ParseInt(f[0], bar.time) && ParseDouble(f[1], bar.open) && ParseDouble(f[2], bar.low) &&
         ParseDouble(f[3], bar.high) && ParseDouble(f[4], bar.close) && ParseInt(f[5], bar.volume);
}

// Builds the indicator from its name and keys, reads the bars, calculates once and prints one line
// a bar: its time, then one value from each array. Returns 2 for bad arguments and 1 for bad input
// or a short write.
int Indicator(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: fernwright-tool indicator NAME [key=value ...] < bars.csv\n");
    return 2;
  }
  auto ind = inds::MakeIndicatorKind(args[0]);
  // A kind whose pane is Price is refused with the same message as a name the factory does not
  // know.
  if (!ind || ind->Kind() == inds::PaneKind::Price) {
    std::fprintf(stderr, "unknown indicator \"%s\"\n", args[0].c_str());
    return 2;
  }
  // The parameters go through the profile reader, so they follow the same key rules.
  auto known = ind->KeyNames();
  std::string section;
  for (size_t i = 1; i < args.size(); ++i) {
    // Only the first '=' divides key from value, so a value may contain another. Without any '=',
    // substr takes the whole argument and the test below refuses it.
    size_t eq = args[i].find('=');
    std::string key = args[i].substr(0, eq);
    if (eq == std::string::npos || std::find(known.begin(), known.end(), key) == known.end()) {
      std::string list;
      for (const auto& k : known) list += " " + k;
      std::fprintf(stderr, "\"%s\": not a key of %s (keys:%s)\n", args[i].c_str(), args[0].c_str(), list.c_str());
      return 2;
    }
    section += args[i] + "\n";
  }
  // The closing line, "<" and the short name, has to follow the key lines, as it ends the section
  // the reader is given.
  section += std::string("<") + ind->ShortName() + "\n";
  inds::ProfileReader reader(section);
  ind->Load(reader);

  std::string input = ReadAllStdin();
  std::vector<core::Bar> bars;
  size_t pos = 0;
  int lineNo = 0;
  while (pos < input.size()) {
    size_t nl = input.find('\n', pos);
    std::string line = input.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // A last line without a newline moves pos to the end of the input, which stops the loop after
    // that line is handled.
    pos = nl == std::string::npos ? input.size() : nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    core::Bar bar;
    if (!ParseBar(line, bar)) {
      if (lineNo == 1) continue;  // a header line
      std::fprintf(stderr, "line %d: expected time,open,low,high,close,volume\n", lineNo);
      return 1;
    }
    bars.push_back(bar);
  }
  // The record counts bars in an int32_t, so a larger size must be stopped before the cast below.
  if (bars.size() > size_t(INT32_MAX - 256)) {
    std::fprintf(stderr, "too many bars\n");
    return 1;
  }

  // Handed over as the chart does: bars with their price columns.
  inds::ChartRecord record;
  // The record points into the vector's own storage, so bars must not grow or be destroyed while
  // the record is in use.
  record.bars = bars.data();
  record.barCount = int32_t(bars.size());
  inds::BarColumns columns;
  columns.Update(bars.data(), record.barCount);
  columns.AttachTo(record);
  ind->Calculate(record);

  const int32_t valid = ind->ValidCount();
  const int arrays = ind->ArrayCount();
  std::string out;
  char buf[64];
  for (int32_t i = 0; i < record.barCount; ++i) {
    std::snprintf(buf, sizeof buf, "%d", bars[size_t(i)].time);
    out += buf;
    for (int a = 0; a < arrays; ++a) {
      // Values are read only below ValidCount; later bars print 0. With 5 bars and a count of 3,
      // bars 3 and 4 get zeros, and every line keeps the same number of columns.
      double v = i < valid ? ind->Values(a)[i] : 0.0;
      // Seventeen significant digits are enough to read back exactly the same double, which a
      // comparison between programs needs.
      std::snprintf(buf, sizeof buf, ",%.17g", v);
      out += buf;
    }
    out += "\n";
  }
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}

FW_TOOL_COMMAND("indicator", "NAME [key=value ...] < bars.csv (time,open,low,high,close,volume)", Indicator);

// Prints the size the loader returns even when the file is absent or damaged, with that state
// beside it. ExitFor then reports any damage and sets the exit code.
int ShowChartFont(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool show-chart-font DIR\n");
    return 2;
  }
  const std::filesystem::path file = std::filesystem::path(args[0]) / "profiles" / "chartfont.dat";
  const FileCheck check = CheckFile(file, inds::ChartFontProblem);
  const int32_t size = inds::LoadChartFontSize(file);
  const char* state = check.present ? (check.Damaged() ? " (damaged)" : "") : " (absent)";
  // The size is in tenths of a point: 105 prints as 10.5. The value for following the screen is
  // tested first because it is not a size to print.
  if (size == inds::kScreenChartFont) std::printf("chartfont.dat%s: follows the screen\n", state);
  else std::printf("chartfont.dat%s: %d.%d points\n", state, size / 10, size % 10);
  return ExitFor("chartfont.dat", check);
}

FW_TOOL_COMMAND("show-chart-font", "DIR", ShowChartFont);

// The default chart's file, then those of every workspace's charts.
int ShowOneClick(const std::vector<std::string>& args) {
  namespace fs = std::filesystem;
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool show-one-click DIR\n");
    return 2;
  }
  const fs::path profiles = fs::path(args[0]) / "profiles";
  // This path is listed whether or not the file exists, while the workspace files below appear
  // only when found.
  std::vector<fs::path> files = {inds::OneClickPathBeside(profiles / "default" / "chart.chr")};
  std::vector<fs::path> more;
  std::error_code ec;
  // With the error_code forms a missing workspaces folder ends the loop at once instead of
  // throwing.
  for (fs::recursive_directory_iterator it(profiles / "workspaces", ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().filename().string().ends_with("-oneclick.dat"))
      more.push_back(it->path());
  // Directory order is unspecified, so the found files are sorted for a stable report. The default
  // chart's file is added apart and stays first.
  std::sort(more.begin(), more.end());
  files.insert(files.end(), more.begin(), more.end());
  int status = 0;
  for (const fs::path& file : files) {
    const FileCheck check = CheckFile(file, inds::OneClickProblem);
    const inds::OneClickState s = inds::LoadOneClick(file);
    const std::string name = file.lexically_relative(profiles).string();
    const char* state = check.present ? (check.Damaged() ? " (damaged)" : "") : " (absent)";
    // The volume is held in hundredths of a lot: 150 prints as 1.50.
    std::printf("%s%s: panel %s, %s, notice %s, %.2f lots\n", name.c_str(), state, s.shown ? "shown" : "hidden",
                s.armed ? "armed" : "not armed", s.noticeAccepted ? "accepted" : "not accepted", s.volume / 100.0);
    // The maximum keeps a 1 from any damaged file while the remaining files are still shown.
    status = std::max(status, ExitFor(name, check));
  }
  return status;
}

FW_TOOL_COMMAND("show-one-click", "DIR", ShowOneClick);

}  // namespace
}  // namespace fw::tool
