#include "WorkerPass.h"

#include <algorithm>
#include <limits>

ChordState::ChordState(double now) : chordStart(now) {
  std::fill(pending, pending + kStringCount, kNoFret);
}

void ChordState::Report(IPassOutput& output) {
  output.ChordSent(pending);
  std::fill(pending, pending + kStringCount, kNoFret);
  chordOpen = false;
}

void StringMinVelocities(int common, const int own[kStringCount], int out[kStringCount]) {
  for (int s = 0; s < kStringCount; ++s) out[s] = own[s] >= 0 && own[s] <= 127 ? own[s] : common;
}

void HandleQueue(std::vector<NoteEvent>& queue, double now, double delay,
                 const int minVelocity[kStringCount], ChordState& state, IPassOutput& output) {
  // Handled events are removed by compacting the survivors towards the
  // front; everything after `read` is still untouched, which is what the
  // ghost-note filter looks at.
  std::size_t kept = 0;
  for (std::size_t read = 0; read < queue.size(); ++read) {
    NoteEvent& e = queue[read];
    if (!(now - e.time > delay)) {
      if (kept != read) queue[kept] = e;
      ++kept;
      continue;
    }
    // A release (velocity 0) always sends the string back to open, even
    // under a minimum velocity below zero.
    if (e.velocity > 0 && e.velocity > minVelocity[e.string]) {
      // Only an event that came within the delay of `e` makes it a ghost
      // note: a pass that runs late must not see more of the future than a
      // pass on time would have. The queue is in arrival order, so the look
      // ends at the first event beyond the delay.
      for (std::size_t later = read + 1; later < queue.size(); ++later) {
        const NoteEvent& next = queue[later];
        if (next.time - e.time > delay) break;
        if (next.string == e.string && next.time > e.time) {
          e.cancelled = true;
          break;
        }
      }
      if (!e.cancelled) {
        const int s = e.string;
        if (state.pending[s] != kNoFret) state.Report(output);
        state.pending[s] = e.fret;
        if (!state.chordOpen) {
          state.chordOpen = true;
          state.chordStart = now;
        }
        output.Send(FretMessage(s, e.note));
        output.Send(StrikeMessage(s));
        output.NoteHandled(e, NoteFate::Sent);
      } else {
        output.NoteHandled(e, NoteFate::TooShort);
      }
    } else {
      output.Send(FretMessage(e.string, kStandardTuning[e.string]));
      if (e.velocity > 0) output.NoteHandled(e, NoteFate::TooSoft);
    }
  }
  queue.resize(kept);
}

void CloseChordIfDue(double now, ChordState& state, IPassOutput& output) {
  if (state.chordOpen && now - state.chordStart > kChordWindow) state.Report(output);
}

double OldestTime(const std::vector<NoteEvent>& queue) {
  double oldest = std::numeric_limits<double>::infinity();
  for (const NoteEvent& e : queue) oldest = std::min(oldest, e.time);
  return oldest;
}

double NextWake(double oldestTime, const ChordState& state, double delay) {
  double wake = oldestTime + delay;
  if (state.chordOpen) wake = std::min(wake, state.chordStart + kChordWindow);
  return wake;
}
