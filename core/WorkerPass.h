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
  virtual void ChordSent(const int frets[kStringCount]) = 0;
  // What became of a note-on as the pass handled it: Sent, TooShort or
  // TooSoft. Releases are not reported.
  virtual void NoteHandled(const NoteEvent& event, NoteFate fate) {
    (void)event;
    (void)fate;
  }
};

// A string whose own minimum velocity is this follows the common one.
inline constexpr int kFollowMinVelocity = -1;

// The minimum velocity each string's notes must exceed: the string's own
// where it has one (0 to 127), the common minimum otherwise.
void StringMinVelocities(int common, const int own[kStringCount], int out[kStringCount]);

// Notes played within this many seconds of a chord's first note form one chord.
inline constexpr double kChordWindow = 0.0625;

// The input delay in seconds for a minimum note length in milliseconds.
inline double DelaySeconds(int minLength) { return minLength * 0.001; }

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
// seconds is handled and removed; younger ones stay, in order. A note is
// played when its velocity is above its string's entry of `minVelocity`. A
// played note is cancelled as a ghost note when a later event on its string
// came no more than `delay` after it; a release or a soft note sends the
// string back to open.
void HandleQueue(std::vector<NoteEvent>& queue, double now, double delay,
                 const int minVelocity[kStringCount], ChordState& state, IPassOutput& output);

// Reports the open chord once more than kChordWindow has passed since its
// first note.
void CloseChordIfDue(double now, ChordState& state, IPassOutput& output);

// The time of the oldest queued event, or infinity for an empty queue.
double OldestTime(const std::vector<NoteEvent>& queue);

// The clock value at which the next pass has something to do: the oldest
// queued event's delay expiring or the open chord's window ending; infinity
// when there is nothing to do (new input, a setting and a stop request
// wake the worker themselves).
double NextWake(double oldestTime, const ChordState& state, double delay);
