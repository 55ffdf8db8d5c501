// News of the ports, in a burst or without end: one look, then one per gap.
#include <gtest/gtest.h>

#include "RefreshPacer.h"

namespace {

// The window's remembered place: read back as written, and put on a screen
// there is now.
// News of the ports, in a burst or without end: one look, then one per gap
// at most, and none left owed.
TEST(RefreshPacer, LooksOncePerGapHoweverMuchNewsComes) {
  using Step = RefreshPacer::Step;
  constexpr double gap = RefreshPacer::kMinGap;
  RefreshPacer pacer;
  EXPECT_EQ(pacer.News(10.0).kind, Step::LookNow) << "the first news is looked at at once";
  pacer.Looked(10.0);
  const Step later = pacer.News(10.0 + gap / 4);
  EXPECT_EQ(later.kind, Step::LookLater);
  EXPECT_DOUBLE_EQ(later.at, 10.0 + gap);
  for (int i = 0; i < 1000; ++i)
    EXPECT_EQ(pacer.News(10.0 + gap / 2).kind, Step::Nothing) << "a look is due already";
  pacer.Looked(10.0 + gap);
  EXPECT_EQ(pacer.News(10.0 + 2.5 * gap).kind, Step::LookNow) << "news after a quiet gap";
  pacer.Looked(11.0);
  EXPECT_EQ(pacer.News(11.0 + 1.01 * gap).kind, Step::LookNow) << "a gap later";
}

}  // namespace
