// The pane layout on its own: price area and slots, the price pane's share for one to four
// panes, height adjustments, overlays without a rectangle, and more panes than the height holds.
#include <gtest/gtest.h>

#include "inds/PaneLayout.h"

namespace fw::inds::test {
namespace {

constexpr PaneKind P = PaneKind::Price, S = PaneKind::Separate, O = PaneKind::Overlay;

TEST(PaneLayout, SharesOfTheHeight) {
  // Client 443 x 217: price area (1, 1, 403, 201), 200 pixels high, 400 / zoom slots.
  const PaneRect client{0, 0, 443, 217};
  struct Case {
    const char* what;
    std::vector<PaneSlot> slots;
    int32_t zoom;
    int32_t capacity;
    std::vector<std::pair<int32_t, int32_t>> rows;  // top, bottom of each slot (0, 0: none)
  } cases[] = {
      {"price pane alone", {{P, 0}}, 4, 100, {{1, 201}}},
      {"an overlay draws in the price pane", {{P, 0}, {O, 0}}, 2, 200, {{1, 201}, {0, 0}}},
      // 70 % less 2 = 138 for the price pane's share; the other gets 62, 2 between.
      {"two panes", {{P, 0}, {S, 0}}, 4, 100, {{1, 137}, {139, 201}}},
      // 60 % less 2 = 118; two panes of (200 - 118) / 2 = 41.
      {"three panes", {{P, 0}, {O, 0}, {S, 0}, {S, 0}}, 8, 50, {{1, 115}, {0, 0}, {117, 158}, {160, 201}}},
      // 50 % less 2 = 98; three of (200 - 98) / 3 = 34, the first 10 taller after a drag.
      {"four panes, one dragged",
       {{P, 0}, {S, 10}, {S, 0}, {S, 0}},
       1,
       400,
       {{1, 83}, {85, 129}, {131, 165}, {167, 201}}},
      {"a pane never below 4 pixels", {{P, 0}, {S, -100}}, 16, 25, {{1, 195}, {197, 201}}},
  };
  for (const Case& c : cases) {
    const PaneLayout l = LayOutPanes(client, c.zoom, c.slots);
    EXPECT_EQ(l.priceArea, (PaneRect{1, 1, 403, 201})) << c.what;
    EXPECT_EQ(l.visibleCapacity, c.capacity) << c.what;
    ASSERT_EQ(l.panes.size(), c.slots.size()) << c.what;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const PaneRect want = c.rows[i] == std::pair<int32_t, int32_t>{0, 0}
                                ? PaneRect{}
                                : PaneRect{1, c.rows[i].first, 403, c.rows[i].second};
      EXPECT_EQ(l.panes[i], want) << c.what << " pane " << i;
    }
  }
}

// Forty panes in 200 pixels: heights run out, and the panes past that get none, never a negative
// height; the price pane keeps what is left, at least nothing.
TEST(PaneLayout, MorePanesThanTheHeightHolds) {
  std::vector<PaneSlot> slots = {{P, 0}};
  for (int i = 0; i < 40; ++i) slots.push_back({S, 0});
  const PaneLayout l = LayOutPanes({0, 0, 443, 217}, 4, slots);
  int32_t bottom = 0;
  for (const PaneRect& r : l.panes) {
    EXPECT_GE(r.bottom, r.top);
    EXPECT_GE(r.top, bottom);
    bottom = r.bottom;
  }
  EXPECT_LE(bottom, 201 + 2 * 40);
}

TEST(PaneLayout, NothingWithoutAPaneOfItsOwn) {
  const PaneLayout l = LayOutPanes({0, 0, 443, 217}, 4, {{O, 0}, {O, 0}});
  EXPECT_EQ(l.priceArea, PaneRect{});
  EXPECT_EQ(l.visibleCapacity, 0);
  EXPECT_EQ(l.panes, (std::vector<PaneRect>{PaneRect{}, PaneRect{}}));
}

}  // namespace
}  // namespace fw::inds::test
