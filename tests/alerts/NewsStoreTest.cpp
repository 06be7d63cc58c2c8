/*
 * Checks that a news store numbers records from 1 in order of arrival, finds them by that number
 * and makes room in batches when full. Records come from one helper, go in through StoreNews and
 * are copied out by FindNews. A number stays with its record when older ones are dropped.
 */
#include "alerts/NewsStore.h"

#include <gtest/gtest.h>

namespace fw::alerts {
namespace {

using core::NewsRecord;

NewsRecord Headline(int32_t newsId, const std::string& subject) {
  NewsRecord r;
  r.SetText(NewsRecord::kTimeText, 20, "12.01.2005 14:30");
  r.SetText(NewsRecord::kSubject, 256, subject);
  r.SetI32(NewsRecord::kNewsId, newsId);
  r.SetI32(NewsRecord::kSequence, newsId);  // the reader puts the id here too; the store renumbers
  return r;
}

TEST(NewsStore, NumbersFromOne) {
  NewsStore store;
  NewsRecord out;
  // An empty store finds nothing and reports 0 as its oldest number, which no record can have
  // since numbering starts at 1.
  EXPECT_FALSE(store.FindNews(1, out));
  EXPECT_EQ(store.OldestSequence(), 0);
  for (int i = 0; i < 3; ++i) store.StoreNews(Headline(500 + i, "headline " + std::to_string(i)));
  // News ids start at 500 while sequences start at 1, so mixing up the two would show. 0, 4 and -1
  // lie just outside the stored range or below it.
  struct Case {
    int32_t sequence;
    bool found;
    int32_t newsId;
  } cases[] = {{0, false, 0}, {1, true, 500}, {2, true, 501}, {3, true, 502}, {4, false, 0}, {-1, false, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(store.FindNews(c.sequence, out), c.found) << c.sequence;
    if (c.found) {
      EXPECT_EQ(out.NewsId(), c.newsId);
      EXPECT_EQ(out.Sequence(), c.sequence);
      EXPECT_EQ(out.Subject(), "headline " + std::to_string(c.newsId - 500));
      EXPECT_EQ(out.TimeText(), "12.01.2005 14:30");
    }
  }
}

TEST(NewsStore, DropsTheSixteenOldestWhenFull) {
  NewsStore store;
  for (int i = 1; i <= 128; ++i) store.StoreNews(Headline(i, "n"));
  EXPECT_EQ(store.Count(), 128);
  EXPECT_EQ(store.OldestSequence(), 1);
  // The 129th record finds the store full: 128 - 16 + 1 = 113 remain, and the oldest is now 17.
  store.StoreNews(Headline(129, "the 129th"));
  EXPECT_EQ(store.Count(), 113);
  EXPECT_EQ(store.OldestSequence(), 17);
  NewsRecord out;
  for (int32_t seq : {1, 16}) EXPECT_FALSE(store.FindNews(seq, out)) << seq;
  for (int32_t seq : {17, 100, 128, 129}) {
    ASSERT_TRUE(store.FindNews(seq, out)) << seq;
    EXPECT_EQ(out.NewsId(), seq) << "numbers do not change when older ones go";
  }
  // Fifteen more bring 113 back to 128 without a drop. The next one removes 17 to 32, leaving 33
  // as the oldest.
  for (int i = 130; i <= 144; ++i) store.StoreNews(Headline(i, "n"));
  EXPECT_EQ(store.Count(), 128);
  store.StoreNews(Headline(145, "n"));
  EXPECT_EQ(store.Count(), 113);
  EXPECT_EQ(store.OldestSequence(), 33);
}

}  // namespace
}  // namespace fw::alerts
