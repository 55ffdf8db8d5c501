#pragma once

// The conversion rules as a musician states them, written apart from the
// engine's code, so that the rules' table test (ReferenceRulesTest), the
// fuzz target of the worker's pass and the load run check the engine against
// one statement of them. Plain header: the fuzz target compiles it with its
// own compiler.

#include <cstddef>
#include <vector>

#include "Adapter.h"
#include "Guitar.h"

namespace rules {

// Marks a string with no note-on yet.
inline constexpr int kNothingSounding = -1;

// One event: a note played (velocity above 0, `note` the output note in
// standard tuning) or a release (velocity 0).
struct Event {
  double time = 0;
  int string = 0;
  int velocity = 0;
  int note = 0;
};

// Which incoming note messages of the strings' channels are events (the
// caller tells which string a channel stands for):
// - a note-on (velocity above 0) whose fret against the tuning is 0 to
//   kMaxFret is a played note; whatever its fret, it is the string's
//   sounding note from then on;
// - a note-off, or a note-on of velocity 0, is a release only when it is for
//   the string's sounding note or the string has had no note-on yet (else it
//   is stale, as legato playing sends it after the next note-on); a note-on
//   of velocity 0 must also be on the fretboard.
class Input {
 public:
  Input() {
    for (int& note : m_sounding) note = kNothingSounding;
  }

  // `noteOff` for status 0x8n, else a note-on (0x9n) on string `string`.
  bool Arrive(int string, bool noteOff, int note, int velocity, double time,
              const int tuning[kStringCount], Event* event) {
    const int fret = note - tuning[string];
    const bool onBoard = fret >= 0 && fret <= kMaxFret;
    const int output = kStandardTuning[string] + fret;
    if (!noteOff && velocity > 0) {
      m_sounding[string] = note;
      *event = Event{time, string, velocity, output};
      return onBoard;
    }
    if (m_sounding[string] != kNothingSounding && m_sounding[string] != note) return false;
    *event = Event{time, string, 0, 0};
    return noteOff || onBoard;
  }

 private:
  int m_sounding[kStringCount];
};

// Whether the played note `events[i]` is cancelled as a ghost note: a later
// event on its string came no more than `delay` seconds after it.
inline bool Cancelled(const std::vector<Event>& events, std::size_t i, double delay) {
  const Event& e = events[i];
  for (std::size_t j = i + 1; j < events.size(); ++j) {
    const Event& later = events[j];
    if (later.string == e.string && later.time > e.time && later.time - e.time <= delay)
      return true;
  }
  return false;
}

// Whether an event plays its note: above the minimum velocity (a release
// never does).
inline bool Plays(const Event& e, int minVelocity) {
  return e.velocity > 0 && e.velocity > minVelocity;
}

// What the receiver gets for event `events[i]`, in order: the open string
// for a release or a soft note; nothing for a note cancelled as a ghost
// note; else its fret, then its strike.
inline std::vector<AdapterMessage> Output(const std::vector<Event>& events, std::size_t i,
                                          double delay, int minVelocity) {
  const Event& e = events[i];
  if (!Plays(e, minVelocity)) return {FretMessage(e.string, kStandardTuning[e.string])};
  if (Cancelled(events, i, delay)) return {};
  return {FretMessage(e.string, e.note), StrikeMessage(e.string)};
}

}  // namespace rules
