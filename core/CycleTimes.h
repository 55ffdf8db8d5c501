#pragma once

#include <cstdint>

// A JACK cycle's timing, read once, beside the engine clock: the frames of
// the cycle being processed map to engine clock times through it. Reading
// the cycle's start and the mapping as one (instead of the frame counter,
// then the mapping for each frame) keeps a server that moves on to its next
// cycle between two reads from shifting a frame by a whole cycle or more.
struct CycleTimes {
  double engineNow;       // the engine clock when JACK's clock read jackNow
  std::uint64_t jackNow;  // JACK's clock, in microseconds
  std::uint64_t start;    // JACK's clock at the cycle's first frame
  double usecsPerFrame;
};

// A frame whose age is this long or longer is timed when it is read instead:
// the server's clock would then not be telling the truth.
constexpr double kLongestLateCycle = 0.5;

// The engine clock's time of the frame `offset` frames into the cycle. A
// frame timed after the reading is timed at the reading.
inline double FrameTime(const CycleTimes& cycle, std::uint32_t offset) {
  const double at = static_cast<double>(cycle.start) + offset * cycle.usecsPerFrame;
  const double now = static_cast<double>(cycle.jackNow);
  const double age = at < now ? (now - at) * 1e-6 : 0.0;
  return age < kLongestLateCycle ? cycle.engineNow - age : cycle.engineNow;
}
