// fernwright-tool indicator: CSV bars in, one row of values per bar out.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

struct Result {
  int status = -1;
  std::string out;
};

// Runs the tool with `args` (already shell-quoted) on `input` as standard input.
Result RunTool(const std::string& args, const std::string& input) {
  fw::test::TempDir dir;
  auto in = dir.path() / "bars.csv";
  std::ofstream(in, std::ios::binary) << input;
  std::string cmd = std::string("'") + FW_TOOL_PATH + "' indicator " + args + " < '" + in.string() + "' 2>/dev/null";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, got);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Bars whose prices all equal the close, one minute apart from time 1000.
std::string Closes(std::initializer_list<double> closes, bool header = true, const char* eol = "\n") {
  std::string s = header ? std::string("time,open,low,high,close,volume") + eol : "";
  int t = 1000;
  for (double c : closes) {
    char line[200];
    std::snprintf(line, sizeof line, "%d,%g,%g,%g,%g,1%s", t, c, c, c, c, eol);
    s += line;
    t += 60;
  }
  return s;
}

TEST(IndicatorCommand, SimpleAverageWithAndWithoutShift) {
  auto r = RunTool("'Moving Average' period=3", Closes({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1000,0\n1060,0\n1120,2\n1180,3\n1240,4\n1300,5\n");
  r = RunTool("'Moving Average' period=3 shift=2", Closes({1, 2, 3, 4, 5, 6}, false, "\r\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1000,0\n1060,0\n1120,0\n1180,0\n1240,2\n1300,3\n");
}

TEST(IndicatorCommand, SeventeenSignificantDigits) {
  // Smoothed over 1, 2, 3, 4: m(3) = (6 − 2 + 4)/3 = 8/3.
  auto r = RunTool("'Moving Average' period=3 method=2", Closes({1, 2, 3, 4}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1000,0\n1060,0\n1120,2\n1180,2.6666666666666665\n");
}

TEST(IndicatorCommand, ArraysInTheirOrder) {
  // Alligator lines unshifted: jaw over 1 bar, teeth over 2, lips over 3 (simple, close).
  auto r = RunTool("Alligator period=1 period2=2 period3=3 method=0 price=0", Closes({1, 2, 3, 4}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1000,1,0,0\n1060,2,1.5,0\n1120,3,2.5,2\n1180,4,3.5,3\n");
  // ATR then the true range; with period 2 the first average is at bar 1.
  r = RunTool("ATR period=2",
              "1000,1,1,2,1.5,0\n"
              "1060,1.5,1,4,3,0\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1000,0,1\n1060,2,3\n");
  // RSI: first line, second line (rising prices: 10000/101 after the warm-up).
  r = RunTool("RSI period=2 period2=3", Closes({1, 2, 3, 4, 5}));
  EXPECT_EQ(r.status, 0);
  char v[64];
  std::snprintf(v, sizeof v, "%.17g", 100.0 * 100 / 101);
  std::string s(v);
  EXPECT_EQ(r.out, "1000,0,0\n1060,0,0\n1120," + s + ",0\n1180," + s + "," + s + "\n1240," + s + "," + s + "\n");
}

TEST(IndicatorCommand, TooFewBarsGiveZeros) {
  auto r = RunTool("AO", Closes({1, 2, 3}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1000,0\n1060,0\n1120,0\n");
}

TEST(IndicatorCommand, Errors) {
  EXPECT_EQ(RunTool("Envelopes", Closes({1})).status, 2);
  EXPECT_EQ(RunTool("IndMain", Closes({1})).status, 2);
  EXPECT_EQ(RunTool("'Moving Average' periods=3", Closes({1})).status, 2);
  EXPECT_EQ(RunTool("'Moving Average' period", Closes({1})).status, 2);
  EXPECT_EQ(RunTool("'Moving Average'", Closes({1, 2}) + "1120,1,1,1\n").status, 1);
  EXPECT_EQ(RunTool("'Moving Average'", Closes({1, 2}) + "x,1,1,1,1,1\n").status, 1);
}

}  // namespace
