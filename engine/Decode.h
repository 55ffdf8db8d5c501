#pragma once

#include <cstddef>

#include "Adapter.h"
#include "NoteEvent.h"

// Marks a string on which no note-on has come in yet.
inline constexpr int kNoNote = -1;

// What decoding remembers between messages: the input note number of the
// most recent note-on on each string (velocity above 0, whatever its fret).
// Kept by the one thread that decodes.
struct StringNotes {
  StringNotes();
  int last[kStringCount];
};

// Turns one incoming MIDI message into a queued event. Note-on on channels
// 1 to 6 whose fret against `tuning` lies in 0..24 becomes a note event;
// note-off on channels 1 to 6 becomes a release. A note-off, or a note-on of
// velocity 0, for a note other than the string's most recent note-on is
// stale (in legato playing it follows the next note's note-on) and yields
// false; before any note-on on the string it is a release. Everything else,
// and any note message shorter than three bytes, yields false.
bool DecodeMessage(const unsigned char* data, std::size_t size, const int tuning[kStringCount],
                   double now, StringNotes& notes, NoteEvent& event);
