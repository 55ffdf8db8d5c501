#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Clock.h"
#include "CycleTimes.h"

namespace {

// Another clock that reads the engine clock's own time, held for a while
// after its first read, as a thread put off between the two reads is.
struct HeldOnce {
  double hold;
  int reads = 0;
  double operator()() {
    const double now = EngineClock();
    if (reads++ == 0)
      while (EngineClock() < now + hold) {
      }
    return now;
  }
};

TEST(ClockPair, AReadHeldBetweenTheClocksIsTriedAgain) {
  HeldOnce other{0.2};
  const auto pair = ReadClockPair(std::ref(other));
  EXPECT_GE(other.reads, 2);
  EXPECT_LT(std::fabs(pair.engine - pair.other), 0.05)
      << "the engine clock read " << pair.engine - pair.other << " s after the other";
}

// A cycle that began 10 ms before the reading, 1 ms a frame (1,000 us).
TEST(CycleTimes, FramesAreTimedByTheirOffsetFromTheCyclesStart) {
  const CycleTimes cycle{100.0, 5'000'000, 4'990'000, 1'000.0};
  const struct {
    std::uint32_t offset;
    double time;
    const char* what;
  } cases[] = {
      {0, 99.990, "the cycle's first frame"},
      {4, 99.994, "a frame into the cycle"},
      {10, 100.0, "the frame of the reading"},
      {25, 100.015, "a frame after the reading, by its own offset"},
      {63, 100.053, "the cycle's last frame"},
  };
  for (const auto& c : cases) EXPECT_NEAR(FrameTime(cycle, c.offset), c.time, 1e-9) << c.what;

  const CycleTimes stale{100.0, 5'000'000, 4'400'000, 1'000.0};
  EXPECT_DOUBLE_EQ(FrameTime(stale, 0), 100.0) << "a server clock 0.6 s behind is not believed";
  const CycleTimes ahead{100.0, 5'000'000, 5'600'000, 1'000.0};
  EXPECT_DOUBLE_EQ(FrameTime(ahead, 0), 100.0) << "nor one 0.6 s ahead";
}

}  // namespace
