#pragma once

#include "Guitar.h"

// How the engine reaches the window. Called on the worker thread.
class IMidiCallback {
 public:
  virtual ~IMidiCallback() = default;
  // frets[s] is the fret played on string index s in the chord, or kNoFret
  // when that string was not played.
  virtual void OnChordSent(const int frets[kStringCount]) = 0;
  // The string monitor (MidiThread::Monitor) has news: once, until the
  // window rearms it.
  virtual void OnMonitorChanged() {}
};
