// The pen and font tables: reuse, the colour off screen, full tables and refused requests.
#include <gtest/gtest.h>

#include "core/Journal.h"
#include "inds/PenCollector.h"
#include "support/TempDir.h"

namespace fw::inds {
namespace {

// Checks how PenCollector hands out pens and fonts: equal requests share an entry, while a full
// table or a refused request gives the default and an error in the journal. The fixture taps the
// journal and gathers the error texts in the order they arrive, so the tests can check both the
// returned value and what was reported.
class PenCollectorTest : public ::testing::Test {
 protected:
  PenCollectorTest() {
    core::Journal::Instance().SetTap([this](int level, const std::string& text) {
      if (level == core::Error) errors.push_back(text);
    });
  }
  // The tap holds a pointer to this fixture and the journal is a singleton, so it must be removed
  // before errors is destroyed.
  ~PenCollectorTest() override { core::Journal::Instance().SetTap(nullptr); }

  fw::test::TempInstall install;
  std::vector<std::string> errors;
  PenCollector pens;
};

TEST_F(PenCollectorTest, SameRequestSameEntry) {
  const Pen a = pens.GetPen(PenStyle::Dashed, 1, 0x998877, 1);
  EXPECT_EQ(a, (Pen{PenStyle::Dashed, 1, 0x998877}));
  EXPECT_EQ(pens.GetPen(PenStyle::Dashed, 1, 0x998877, 1), a);
  EXPECT_EQ(pens.PensInUse(), 1);
  // Style and width are part of the key: each differs here on its own and adds an entry.
  pens.GetPen(PenStyle::Solid, 1, 0x998877, 1);
  pens.GetPen(PenStyle::Dashed, 2, 0x998877, 1);
  EXPECT_EQ(pens.PensInUse(), 3);
  // Off screen the colour is black.
  EXPECT_EQ(pens.GetPen(PenStyle::Solid, 2, 0x00FF00, 0), (Pen{PenStyle::Solid, 2, 0}));

  const Font f = pens.GetFont(70, "Tahoma", 1, 75);
  EXPECT_EQ(f, (Font{"Tahoma", 70}));
  pens.GetFont(70, "Tahoma", 1, 75);
  EXPECT_EQ(pens.FontsInUse(), 1);
  pens.GetFont(70, "Tahoma", 1, 150);  // another scale unit is another entry
  EXPECT_EQ(pens.FontsInUse(), 2);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PenCollectorTest, FullTableGivesTheDefaultAndAJournalLine) {
  // A different colour each time, so each request takes a new entry up to the last free one.
  for (int i = 0; i < PenCollector::kMaxPens; ++i)
    EXPECT_EQ(pens.GetPen(PenStyle::Solid, 1, uint32_t(i), 1).colour, uint32_t(i));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(pens.GetPen(PenStyle::Solid, 3, 0x123456, 1), PenCollector::DefaultPen());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "PenCollector: not enough space in array");
  // The pens already made are still handed out.
  EXPECT_EQ(pens.GetPen(PenStyle::Solid, 1, 7, 1).colour, 7u);
  EXPECT_EQ(errors.size(), 1u);

  // Fonts have a table of their own, so the full pen table does not stop them. Size 200 must lie
  // outside the sizes made here, or it would be found instead of refused.
  for (int i = 0; i < PenCollector::kMaxFonts; ++i) pens.GetFont(60 + i, "Tahoma", 1, 75);
  EXPECT_EQ(pens.GetFont(200, "Tahoma", 1, 75), PenCollector::DefaultFont());
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "PenCollector: not enough space in array");
}

TEST_F(PenCollectorTest, RefusedRequestsGiveTheDefaultAndTakeNoEntry) {
  EXPECT_EQ(pens.GetPen(PenStyle(7), 1, 0xABCDEF, 1), PenCollector::DefaultPen());
  EXPECT_EQ(pens.GetPen(PenStyle::Solid, -3, 0xABCDEF, 1), PenCollector::DefaultPen());
  EXPECT_EQ(pens.GetFont(0, "Tahoma", 1, 75), PenCollector::DefaultFont());
  EXPECT_EQ(pens.GetFont(70, "", 1, 75), PenCollector::DefaultFont());
  // The counts show that a refusal uses up no room, which the returned default alone would not.
  EXPECT_EQ(pens.PensInUse(), 0);
  EXPECT_EQ(pens.FontsInUse(), 0);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0], "PenCollector: can't create CPen(7,1,ABCDEF,1)");
  EXPECT_EQ(errors[1], "PenCollector: can't create CPen(0,-3,ABCDEF,1)");
  EXPECT_EQ(errors[2], "PenCollector: can't create CFont(0,Tahoma)");
  EXPECT_EQ(errors[3], "PenCollector: can't create CFont(70,)");
}

}  // namespace
}  // namespace fw::inds
