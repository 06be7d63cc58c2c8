// show-drawings: one symbol's drawings file, object by object.
#include <cstdio>
#include <string>

#include "FileChecks.h"
#include "Tool.h"
#include "core/TimeStamp.h"
#include "drawings/DrawingsFile.h"

namespace fw::tool {
namespace {

// The text as printable ASCII, other bytes as \xNN, so no byte of a file reaches the terminal raw.
std::string Escaped(const std::string& text) {
  std::string out;
  // The unsigned type matters: a byte such as 0xE9 held in a signed char would be negative, and
  // %02X would then print it as FFFFFFE9.
  for (unsigned char c : text) {
    // Backslash and quote are escaped too, so a backslash in the output begins an escape and a
    // quote can only be the closing one.
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// Returns 2 for wrong usage, 0 for an absent or whole file and 1 for a damaged one.
int ShowDrawings(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool show-drawings FILE\n");
    return 2;
  }
  const std::filesystem::path file = args[0];
  const FileCheck check = CheckFile(file, drawings::DrawingsFileProblem);
  if (!check.present) {
    std::printf("%s (absent: no drawings)\n", args[0].c_str());
    return 0;
  }
  // This must come before LoadDrawings, so that objects are listed only from a file that passed
  // the check.
  if (check.Damaged()) return ExitFor(args[0], check);
  const drawings::DrawingsRead read = drawings::LoadDrawings(file);
  std::printf("%s: %s, %zu object(s)\n", args[0].c_str(), read.symbol.c_str(), read.drawings.size());
  for (const drawings::Drawing& d : read.drawings) {
    std::printf("  #%u %s, colour 0x%06X, width %d, %s%s%s\n", d.id, drawings::KindName(d.kind), d.style.colour,
                d.style.width, d.style.line == drawings::LineStyle::Dashed ? "dashed" : "solid",
                d.style.locked ? ", locked" : "", d.style.hidden ? ", hidden" : "");
    // The kind decides how many anchors count; entries past AnchorCount are not shown.
    for (int i = 0; i < drawings::AnchorCount(d.kind); ++i) {
      const drawings::Anchor& a = d.anchors[size_t(i)];
      std::printf("    anchor %d  %s (%lld)  %.10g\n", i + 1, core::StampText(a.time).c_str(), (long long)a.time,
                  a.price);
    }
    if (!d.text.empty()) std::printf("    text \"%s\"\n", Escaped(d.text).c_str());
    // Levels are stored as fractions and shown as percentages: 0.618 prints as 61.8.
    if (!d.levels.empty()) {
      std::printf("    levels");
      for (double level : d.levels) std::printf(" %.1f", level * 100.0);
      std::printf(" %%\n");
    }
  }
  return 0;
}

FW_TOOL_COMMAND("show-drawings", "FILE", ShowDrawings);

}  // namespace
}  // namespace fw::tool
