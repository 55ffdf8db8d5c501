#pragma once

#include <cmath>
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

// A frame this far or farther from the reading, either way, is timed at
// the reading instead: the server's clock would then not be telling the
// truth. A period is far shorter.
constexpr double kLongestLateCycle = 0.5;

// The engine clock's time of the frame `offset` frames into the cycle: the
// cycle's start on the engine clock plus the frame's offset, as JACK maps
// the cycle's frames to its own clock. The reading is taken while the cycle
// is processed, so most of its frames lie after it, up to a period: they
// are timed there all the same. A note's length is then the one it was
// played with whatever the period, though its note-on and note-off reach
// the program in one cycle.
inline double FrameTime(const CycleTimes& cycle, std::uint32_t offset) {
  const double at = static_cast<double>(cycle.start) + offset * cycle.usecsPerFrame;
  const double fromReading = (at - static_cast<double>(cycle.jackNow)) * 1e-6;
  return std::fabs(fromReading) < kLongestLateCycle ? cycle.engineNow + fromReading
                                                    : cycle.engineNow;
}
