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
  const int tickMs = static_cast<int>(std::lround(1000 * tick));
  // The first tick at or after 150 ms from a tick.
  const int lightMs = static_cast<int>(std::lround(1000 * std::ceil(0.151 / tick) * tick));
  const struct {
    const char* what;
    double now, at;
    int ms;
  } cases[] = {
      {"just after a tick", base + 0.001, 0, tickMs - 1},
      {"just before a tick", base + tick - 0.0015, 0, 2},
      {"on a tick: the next one", base, 0, tickMs},
      {"a light out in 150 ms: the tick after", base + 0.001, base + 0.151, lightMs - 1},
      {"not before a given time", base + 0.001, base + tick / 2, tickMs - 1},
      {"a time gone: the next tick", base + 0.001, base - 1, tickMs - 1},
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

// The frames while the guitar plays: one a tick while there is something
// new, none on the tick the last came on, and none once a frame finds
// nothing; news after that starts them again.
TEST(FramePacer, FramesRunWhileNewsComesAndStopOnceAFrameFindsNothing) {
  constexpr double tick = 1.0 / kFramesPerSecond;
  const double base = 1000 * tick;
  const int tickMs = static_cast<int>(std::lround(1000 * tick));
  FramePacer pacer;
  EXPECT_FALSE(pacer.Due()) << "asleep before any news";

  // News just after a tick: the frame on the next one; more news meanwhile
  // asks for nothing more.
  double now = base + 0.001;
  int ms = pacer.News(now);
  EXPECT_NEAR(ms, tickMs - 1, 1);
  EXPECT_TRUE(pacer.Due());
  EXPECT_EQ(pacer.News(now + 0.010), 0) << "a frame is waited for already";

  // Each frame that found something asks for the next tick, and lands on it.
  for (int frame = 0; frame < 5; ++frame) {
    now += ms / 1000.0;
    ms = pacer.Framed(now, true);
    EXPECT_NEAR(ms, tickMs, 1) << frame;
    EXPECT_TRUE(pacer.Due()) << frame;
    EXPECT_EQ(pacer.News(now + 0.002), 0) << "news while the frames run wakes nothing";
  }

  // A frame that found nothing ends them.
  now += ms / 1000.0;
  EXPECT_EQ(pacer.Framed(now, false), 0);
  EXPECT_FALSE(pacer.Due());

  // News on the same tick as that frame waits for the next tick.
  ms = pacer.News(now + 0.001);
  EXPECT_NEAR(ms, tickMs - 1, 1);
  EXPECT_GE((now + 0.001 + ms / 1000.0) - now, tick - 0.001) << "never two frames on one tick";

  // News long after: the next tick, however soon.
  pacer.Framed(now + ms / 1000.0, false);
  EXPECT_NEAR(pacer.News(base + 600 * tick - 0.0015), 2, 1);
}
