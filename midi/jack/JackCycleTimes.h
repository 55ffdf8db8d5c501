#pragma once

#include <jack/jack.h>

#include "Clock.h"
#include "CycleTimes.h"

// Process thread only: the timing of the cycle the client is processing,
// `frames` long. Allocates nothing and never waits. False when the server
// gives no cycle times.
inline bool ReadCycleTimes(jack_client_t* client, jack_nframes_t frames, CycleTimes* cycle) {
  jack_nframes_t firstFrame = 0;
  jack_time_t start = 0;
  jack_time_t next = 0;
  float period = 0;
  if (jack_get_cycle_times(client, &firstFrame, &start, &next, &period) != 0 || frames == 0)
    return false;
  const auto clocks = ReadClockPair(jack_get_time);
  // The mapping runs from this cycle's start to the next's, as the server's
  // clock filter places them; a period is what is left if it does not.
  const double span = next > start ? static_cast<double>(next - start) : period;
  *cycle = {clocks.engine, clocks.other, start, span / frames};
  return true;
}
