// fernwright-tool show-one-click and verify, run as programs: absent, written and damaged files.
#include <gtest/gtest.h>

#include <filesystem>

#include "ToolRun.h"
#include "inds/OneClickFile.h"
#include "support/TempDir.h"

namespace fw::test {
namespace {

// Follows two charts' files, in different folders under profiles, through show-one-click and
// verify. The first is then cut short to show how the commands share the work: the former falls
// back to the defaults, the latter names the damage, and both exit with 1.
TEST(OneClickCommand, ShowsEachChartsStateOrWhyNot) {
  TempDir dir;
  const auto profiles = dir.path() / "profiles";
  // The settings file sits beside the chart's: chart.chr gives chart-oneclick.dat.
  const auto file = inds::OneClickPathBeside(profiles / "default" / "chart.chr");
  const std::string folder = "'" + dir.path().string() + "'";
  ToolRun r = RunTool("show-one-click " + folder);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(
      Has(r.out, "default/chart-oneclick.dat (absent): panel hidden, not armed, notice not accepted, 1.00 lots\n"))
      << r.out;

  // The fields are panel shown, armed, notice accepted and the volume in hundredths of a lot, so
  // 50 is shown as 0.50. The folders do not exist yet; saving has to create them.
  ASSERT_TRUE(inds::SaveOneClick(file, {true, true, true, 50}));
  ASSERT_TRUE(inds::SaveOneClick(profiles / "workspaces" / "desk" / "chart-2-oneclick.dat", {true, false, true, 300}));
  r = RunTool("show-one-click " + folder);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "default/chart-oneclick.dat: panel shown, armed, notice accepted, 0.50 lots\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "workspaces/desk/chart-2-oneclick.dat: panel shown, not armed, notice accepted, 3.00 lots\n"))
      << r.out;
  r = RunTool("verify " + folder);
  EXPECT_TRUE(Has(r.out, "profiles/default/chart-oneclick.dat: ok\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "profiles/workspaces/desk/chart-2-oneclick.dat: ok\n")) << r.out;

  // A damaged file must read like an absent one: hidden and not armed, whatever was saved before.
  std::filesystem::resize_file(file, 9);
  r = RunTool("show-one-click " + folder);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      Has(r.out, "default/chart-oneclick.dat (damaged): panel hidden, not armed, notice not accepted, 1.00 lots\n"))
      << r.out;
  r = RunTool("verify " + folder);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.out, "profiles/default/chart-oneclick.dat: too short: 9 bytes\n")) << r.out;
  EXPECT_EQ(RunTool("show-one-click").status, 2);
}

}  // namespace
}  // namespace fw::test
