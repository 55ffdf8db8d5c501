#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Clock.h"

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

}  // namespace
