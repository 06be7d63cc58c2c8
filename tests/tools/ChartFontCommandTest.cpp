// fernwright-tool show-chart-font, run as a program: absent, chosen, and damaged files.
#include <gtest/gtest.h>

#include <filesystem>

#include "ToolRun.h"
#include "inds/ChartFont.h"
#include "support/TempDir.h"

namespace fw::test {
namespace {

// Takes one font file through three states in a single folder, absent, saved and cut short, and
// runs the tool after each. A missing file is a normal state and exits with 0, while a damaged one
// exits with 1 though it reports the same fallback.
TEST(ChartFontCommand, ShowsTheChosenSizeOrWhyNot) {
  TempDir dir;
  const auto file = dir.path() / "profiles" / "chartfont.dat";
  const std::string folder = "'" + dir.path().string() + "'";
  ToolRun r = RunTool("show-chart-font " + folder);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "chartfont.dat (absent): follows the screen\n")) << r.out;

  // The size counts tenths of a point: 110 is shown as 11.0.
  ASSERT_TRUE(inds::SaveChartFontSize(file, 110));
  r = RunTool("show-chart-font " + folder);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "chartfont.dat: 11.0 points\n")) << r.out;

  std::filesystem::resize_file(file, 9);
  r = RunTool("show-chart-font " + folder);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.out, "chartfont.dat (damaged): follows the screen\n")) << r.out;
  // No folder at all is a usage error, 2.
  EXPECT_EQ(RunTool("show-chart-font").status, 2);
}

}  // namespace
}  // namespace fw::test
