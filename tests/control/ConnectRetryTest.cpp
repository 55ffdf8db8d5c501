// When a port that did not connect is tried again.
#include <gtest/gtest.h>

#include "ConnectRetry.h"

namespace {

// A port that is listed but did not connect: tried again soon, then half
// as often each time, never more than the longest gap apart, and nothing
// due once a try worked.
TEST(ConnectRetry, TriesAgainSoonThenLessOftenUpToABoundAndNotOnceSettled) {
  ConnectRetry retry;
  EXPECT_FALSE(retry.Due()) << "nothing failed yet";
  const double gaps[] = {0.1, 0.2, 0.4, 0.8, 1.6, 2.0, 2.0, 2.0};
  double now = 50.0;
  for (const double gap : gaps) {
    retry.Failed(now);
    ASSERT_TRUE(retry.Due());
    EXPECT_NEAR(retry.At() - now, gap, 1e-9) << "after a failure at " << now;
    now = retry.At();
  }
  for (int i = 0; i < 1000; ++i) retry.Failed(now + i);
  EXPECT_LE(retry.At() - (now + 999), ConnectRetry::kLongestGap) << "bounded however long";
  retry.Settled();
  EXPECT_FALSE(retry.Due()) << "connected: nothing wakes";
  retry.Failed(100.0);
  EXPECT_NEAR(retry.At(), 100.0 + ConnectRetry::kFirstGap, 1e-9)
      << "soon again after a new failure";
}

}  // namespace
