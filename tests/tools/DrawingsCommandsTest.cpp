// fernwright-tool show-drawings, run as a program: the objects of a file the store wrote, an
// absent file, and a damaged one failing with its reason.
#include <gtest/gtest.h>

#include "ToolRun.h"
#include "drawings/DrawingStore.h"
#include "drawings/DrawingsFile.h"
#include "drawings/IndicatorAlertsFile.h"
#include "drawings/LineAlertsFile.h"
#include "support/TempDir.h"

namespace fw {
namespace {

namespace fs = std::filesystem;

using test::Has;
using test::RunTool;
using test::ToolRun;

// Single quotes keep a path with blanks together as one shell argument; the path itself must not
// hold a single quote.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Saves one object of each of two kinds through the store, then looks for each expected line on
// its own, so the order of the lines is not checked.
TEST(DrawingsCommands, ShowDrawingsListsTheObjects) {
  test::TempDir dir;
  const fs::path file = dir.path() / "EURUSD.drw";
  drawings::DrawingStore store("EURUSD");
  // The true is what the listing shows as "locked".
  drawings::DrawingStyle dashed{0x00FF00, 2, drawings::LineStyle::Dashed, true, false};
  // The second anchor lies 36000 s after the first, which is 10 hours: 22:13 becomes 08:13 on the
  // next day. The listing drops the seconds.
  store.Add(drawings::MakeDrawing(drawings::DrawingKind::Fibonacci,
                                  {drawings::Anchor{1'700'000'000, 1.1}, drawings::Anchor{1'700'036'000, 1.125}},
                                  dashed));
  drawings::Drawing text = drawings::MakeDrawing(drawings::DrawingKind::Text, {drawings::Anchor{1'700'003'600, 1.2}});
  // Quotes and control characters must come out as \x codes, or the text could end its own
  // quotation or break the listing's line.
  text.text = "buy \"here\"\n\x01";
  // Only the hidden flag is changed, so the colour, width and line style expected for #2 are the
  // defaults.
  text.style.hidden = true;
  store.Add(text);
  ASSERT_TRUE(store.Save(file));
  const ToolRun r = RunTool("show-drawings " + Quote(file));
  EXPECT_EQ(r.status, 0) << r.out;
  // Each piece ends with its line end, so an extra word after it fails the match: "locked" must
  // not be followed by "hidden".
  for (const char* line : {
           ": EURUSD, 2 object(s)\n",
           "  #1 Fibonacci retracement, colour 0x00FF00, width 2, dashed, locked\n",
           "    anchor 1  2023.11.14 22:13 (1700000000)  1.1\n",
           "    anchor 2  2023.11.15 08:13 (1700036000)  1.125\n",
           "    levels 0.0 23.6 38.2 50.0 61.8 100.0 %\n",
           "  #2 text, colour 0x0000FF, width 1, solid, hidden\n",
           "    text \"buy \\x22here\\x22\\x0A\\x01\"\n",
       })
    EXPECT_TRUE(Has(r.out, line)) << line << r.out;
}

// The exit status tells the cases apart: 0 for an absent file, 1 for a damaged one, 2 for a
// missing argument.
TEST(DrawingsCommands, AbsentAndDamagedFiles) {
  test::TempDir dir;
  const fs::path file = dir.path() / "EURUSD.drw";
  ToolRun r = RunTool("show-drawings " + Quote(file));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "(absent: no drawings)")) << r.out;
  // Saving an empty list still writes a file, which gives the next step something to cut.
  ASSERT_TRUE(drawings::SaveDrawings(file, "EURUSD", {}));
  fs::resize_file(file, 10);
  r = RunTool("show-drawings " + Quote(file));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, "EURUSD.drw: too short: 10 bytes\n")) << r.out;
  EXPECT_EQ(RunTool("show-drawings").status, 2);
}

TEST(DrawingsCommands, ShowLineAlertsListsThemAndNamesDamage) {
  test::TempDir dir;
  const fs::path file = dir.path() / "linealerts.dat";
  ToolRun r = RunTool("show-line-alerts " + Quote(file));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "(absent: no line alerts)")) << r.out;
  // The fields are symbol, line number, crossing direction and whether the alert is enabled; the
  // two alerts differ in all of them.
  ASSERT_TRUE(drawings::SaveLineAlerts(file, {{"EURUSD", 3, drawings::CrossDirection::Up, true},
                                              {"GBPUSD", 12, drawings::CrossDirection::Either, false}}));
  r = RunTool("show-line-alerts " + Quote(file));
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* line : {": 2 alert(s)\n", "  EURUSD line #3, crossing up, enabled\n",
                           "  GBPUSD line #12, crossing either way, disabled\n"})
    EXPECT_TRUE(Has(r.out, line)) << line << r.out;
  // The count of 2 survives within the 20 bytes kept, so the message can set the expected 64 bytes
  // against the real size.
  fs::resize_file(file, 20);
  r = RunTool("show-line-alerts " + Quote(file));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, "linealerts.dat: 20 bytes where 2 records make 64\n")) << r.out;
  EXPECT_EQ(RunTool("show-line-alerts").status, 2);
}

TEST(DrawingsCommands, ShowIndicatorAlertsListsThemAndNamesDamage) {
  test::TempDir dir;
  const fs::path file = dir.path() / "indalerts.dat";
  ToolRun r = RunTool("show-indicator-alerts " + Quote(file));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "(absent: no indicator alerts)")) << r.out;
  ASSERT_TRUE(drawings::SaveIndicatorAlerts(
      file, {{"EURUSD", 60, "RSI", ">RSI\nperiod=14\ncolor=255\n<RSI\n", 0, 70, drawings::CrossDirection::Up, true},
             {"GBPUSD", 15, "MACD", "", 1, -0.0005, drawings::CrossDirection::Either, false},
             {"EURUSD", 240, "MACD", "", 0, 0, drawings::CrossDirection::Down, true, 2}}));
  r = RunTool("show-indicator-alerts " + Quote(file));
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* line : {": 3 alert(s)\n", "  EURUSD period 240, MACD line 1 crossing line 2 down, enabled ()\n",
                           "  EURUSD period 60, RSI line 1 crossing 70 up, enabled (period=14, color=255)\n",
                           "  GBPUSD period 15, MACD line 2 crossing -0.0005 either way, disabled ()\n"})
    EXPECT_TRUE(Has(r.out, line)) << line << r.out;
  fs::resize_file(file, 10);
  r = RunTool("show-indicator-alerts " + Quote(file));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, "indalerts.dat: too short: 10 bytes\n")) << r.out;
  EXPECT_EQ(RunTool("show-indicator-alerts").status, 2);
}

}  // namespace
}  // namespace fw
