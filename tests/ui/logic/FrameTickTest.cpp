// The window's paced ticks.
#include <gtest/gtest.h>

#include <cmath>

#include "FrameTick.h"

namespace {

// The window's ticks: what waits for the next one waits no longer than a
// tick, and all of it lands on the same one.
TEST(FrameTick, EverythingWaitsForTheSameNextTick) {
  constexpr double tick = 1.0 / kFramesPerSecond;
  const double base = 1000 * tick;  // a tick
  const struct {
    const char* what;
    double now, at;
    int ms;
  } cases[] = {
      {"just after a tick", base + 0.001, 0, 33},
      {"just before a tick", base + tick - 0.0015, 0, 2},
      {"on a tick: the next one", base, 0, 34},
      {"a light out in 150 ms: the tick after", base + 0.001, base + 0.151, 166},
      {"not before a given time", base + 0.001, base + tick / 2, 33},
      {"a time gone: the next tick", base + 0.001, base - 1, 33},
  };
  for (const auto& c : cases) {
    const int ms = c.at == 0 ? MsToNextTick(c.now) : MsToTickAfter(c.now, c.at);
    EXPECT_NEAR(ms, c.ms, 1) << c.what;
    EXPECT_GE(ms, 1) << c.what;
    // Where it lands: on a tick, to the millisecond.
    const double lands = c.now + ms / 1000.0;
    EXPECT_LT(std::fmod(lands + tick / 2, tick) - tick / 2, 0.001) << c.what;
  }
}

}  // namespace
