#pragma once

#include <cstddef>
#include <vector>

#include "Adapter.h"
#include "NoteEvent.h"

// Where a pass of the worker delivers its results.
class IPassOutput {
 public:
  virtual ~IPassOutput() = default;
  virtual void Send(const AdapterMessage& message) = 0;
  virtual void ChordSent(const int frets[6]) = 0;
};

// Notes played within this many seconds of a chord's first note form one chord.
inline constexpr double kChordWindow = 0.0625;

// The worker's state carried from one pass to the next.
struct ChordState {
  explicit ChordState(double now);

  int pending[kStringCount];  // fret per string in the open chord, or kNoFret
  bool chordOpen = false;
  double chordStart;

  // Reports the open chord and returns to idle.
  void Report(IPassOutput& output);
};

// One walk over the queue at clock `now`: every event older than `delay`
// seconds is handled (played, cancelled as a ghost note, or sent back to
// open) and removed; younger ones stay, in order.
void HandleQueue(std::vector<NoteEvent>& queue, double now, double delay, int minVelocity,
                 ChordState& state, IPassOutput& output);

// Reports the open chord once more than kChordWindow has passed since its
// first note.
void CloseChordIfDue(double now, ChordState& state, IPassOutput& output);

// The time of the oldest queued event, or infinity for an empty queue.
double OldestTime(const std::vector<NoteEvent>& queue);

// The clock value at which the next pass has something to do: the oldest
// queued event's delay expiring or the open chord's window ending, and at
// the latest `now + cap`.
double NextWake(double oldestTime, const ChordState& state, double delay, double now, double cap);
