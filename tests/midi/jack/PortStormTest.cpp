// When word of each port stops (a storm of port news) and when it is asked
// for again, on a fake clock.
#include <gtest/gtest.h>

#include <vector>

#include "PortStorm.h"

namespace {

// Notices at an even pace, `perSecond` of them for `seconds` from `start`;
// the time of the one that began a storm, or -1.
double StormAt(PortStorm& storm, double start, double perSecond, double seconds) {
  const int count = static_cast<int>(perSecond * seconds);
  for (int i = 0; i < count; ++i) {
    const double now = start + i / perSecond;
    if (storm.Notice(now)) return now;
  }
  return -1;
}

TEST(PortStorm, OnlyNoticesFarFasterThanAnyonePlugsThingsInMakeOne) {
  struct Case {
    const char* what;
    double perSecond;
    double seconds;
    bool storms;
  };
  const std::vector<Case> cases = {
      {"a device with a few ports", 1000, 0.008, false},
      {"a program bringing a few hundred at once", 20000, 0.019, false},
      {"a program bringing two thousand at once", 20000, 0.1, true},
      {"ports plugged in one by one, for a long time", 10, 300, false},
      {"just below the rate, without end", PortStorm::kNotices / PortStorm::kSpan - 20, 60, false},
      {"another program churning ports", 8000, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PortStorm storm;
    const double at = StormAt(storm, 100, c.perSecond, c.seconds);
    EXPECT_EQ(at >= 0, c.storms);
    EXPECT_EQ(storm.Storming(), c.storms);
    if (c.storms) {
      EXPECT_LE(at - 100, PortStorm::kSpan) << "told within a span of its start";
    }
  }
}

TEST(PortStorm, EndsOnlyOnceTheListsHeldStillLongEnough) {
  PortStorm storm;
  ASSERT_GE(StormAt(storm, 10, 8000, 1), 0);
  const double begun = 10 + PortStorm::kNotices / 8000.0;
  EXPECT_FALSE(storm.Notice(begun + 0.01)) << "notices during a storm begin none";
  double now = begun;
  // Lists that change at every look keep it going, however long.
  for (int i = 0; i < 400; ++i) {
    now += PortStorm::kLookGap;
    ASSERT_FALSE(storm.Looked(now, true));
  }
  // Still, but not for long enough: a change starts the wait again.
  now += PortStorm::kLookGap;
  EXPECT_FALSE(storm.Looked(now, false));
  now += PortStorm::kLookGap;
  EXPECT_FALSE(storm.Looked(now, true));
  const double lastChange = now;
  while (now - lastChange + PortStorm::kLookGap < PortStorm::kStill) {
    now += PortStorm::kLookGap;
    ASSERT_FALSE(storm.Looked(now, false));
  }
  EXPECT_TRUE(storm.Storming());
  now += PortStorm::kLookGap;
  EXPECT_TRUE(storm.Looked(now, false)) << "still for " << now - lastChange << " s";
  EXPECT_FALSE(storm.Storming());
  EXPECT_FALSE(storm.Looked(now + 1, false)) << "told over once";

  // Counting starts afresh: a few notices after it are no storm, a new
  // storm is.
  EXPECT_LT(StormAt(storm, now + 0.1, 1000, 0.05), 0);
  EXPECT_GE(StormAt(storm, now + 5, 8000, 1), 0);
}

TEST(PortStorm, ABeginWithoutNoticesEndsTheSameWay) {
  PortStorm storm;
  storm.Begin(5);
  EXPECT_TRUE(storm.Storming());
  EXPECT_FALSE(storm.Looked(5 + PortStorm::kStill / 2, false));
  EXPECT_TRUE(storm.Looked(5 + PortStorm::kStill, false));
}

}  // namespace
