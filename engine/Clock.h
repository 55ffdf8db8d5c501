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
