#pragma once

#include <cmath>

// The window draws what changed on ticks of one clock, kFramesPerSecond a
// second: the sent notes grid and the string monitor each wait for the
// next tick rather than a period of their own, so that what both changed
// is drawn in one go. Times are seconds on one steady clock.
inline constexpr int kFramesPerSecond = 30;

// Milliseconds from `now` to the next tick (at least 1).
inline int MsToNextTick(double now) {
  const double period = 1.0 / kFramesPerSecond;
  const double next = (std::floor(now / period) + 1) * period;
  const int ms = static_cast<int>(std::ceil((next - now) * 1000));
  return ms < 1 ? 1 : ms;
}

// Milliseconds from `now` to the first tick at or after `at` (at least 1).
inline int MsToTickAfter(double now, double at) {
  if (at <= now) return MsToNextTick(now);
  const double period = 1.0 / kFramesPerSecond;
  const double tick = std::ceil(at / period) * period;
  const int ms = static_cast<int>(std::ceil((tick - now) * 1000));
  return ms < 1 ? 1 : ms;
}
