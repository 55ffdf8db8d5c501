#pragma once

#include <chrono>

// The engine clock: a monotonic high-resolution counter read as seconds.
inline double EngineClock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The steady-clock instant of an engine clock reading, rounded up so that
// waiting until it never wakes before the reading.
inline std::chrono::steady_clock::time_point EngineClockInstant(double seconds) {
  return std::chrono::steady_clock::time_point(
      std::chrono::ceil<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(seconds)));
}

// The engine clock's reading at the moment another clock read `other`, for
// times taken on that clock. A thread put off between the two reads (a
// loaded machine can hold even a realtime thread for tens of milliseconds)
// would shift every time converted with the pair by as long as it was held,
// so the pair read closest together of a few tries is kept, and the engine
// clock is taken halfway between its reads around the other.
template <typename Other>
struct ClockPair {
  double engine;
  Other other;
};

template <typename ReadOther>
auto ReadClockPair(ReadOther readOther) -> ClockPair<decltype(readOther())> {
  constexpr int kTries = 3;
  constexpr double kCloseEnough = 50e-6;
  ClockPair<decltype(readOther())> best{};
  double bestSpan = 0;
  for (int i = 0; i < kTries; ++i) {
    const double before = EngineClock();
    const auto other = readOther();
    const double after = EngineClock();
    if (i == 0 || after - before < bestSpan) {
      best = {before + (after - before) / 2, other};
      bestSpan = after - before;
    }
    if (bestSpan <= kCloseEnough) break;
  }
  return best;
}
