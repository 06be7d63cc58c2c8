// The shared random walk pinned to the bars it gave before the walks of the test folders were
// merged into it (expected values from those generators), for the two shapes that golden images
// and reference tables are made from: a change to the walk shows here before it shows there.
#include <gtest/gtest.h>

#include "core/Bar.h"
#include "support/ChartScene.h"
#include "support/RandomWalk.h"

namespace fw::inds::test {
namespace {

TEST(RandomWalk, KeepsTheSequencesTheGoldensAndTablesWereMadeFrom) {
  const auto walk = fw::test::RandomWalk(1000);
  EXPECT_EQ(walk.front(), core::MakeBar(1000000, 1.2, 1.1973, 1.2, 1.1981, 63));
  EXPECT_EQ(walk.back(), core::MakeBar(1059940, 1.1595, 1.1584, 1.1609, 1.159, 80));
  const auto scene = fw::test::SceneWalk(150);
  EXPECT_EQ(scene.front(), core::MakeBar(1700000000, 1.2345, 1.2324, 1.2354, 1.2331, 63));
  EXPECT_EQ(scene.back(), core::MakeBar(1700536400, 1.2537, 1.2531, 1.2545, 1.2532, 56));
  // A longer walk starts with the shorter one: a prefix never depends on the count.
  const auto longer = fw::test::RandomWalk(1500);
  EXPECT_TRUE(std::equal(walk.begin(), walk.end(), longer.begin()));
}

}  // namespace
}  // namespace fw::inds::test
