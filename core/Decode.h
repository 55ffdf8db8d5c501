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

// A note-on (velocity above 0) as it came in, and what decoding made of it.
struct IncomingNote {
  int channel = -1;  // 0..15; -1 when the message was no such note-on
  int string = -1;   // string index; -1 when the channel is not a string
  int note = 0;      // input note number
  int velocity = 0;
  NoteFate fate = NoteFate::None;  // Held, BelowOpen, AboveTop or NotAString
};

// Turns one incoming MIDI message into a queued event. The strings are on
// the six channels from `firstChannel` (1 to 11) up. Note-on on a string
// whose fret against `tuning` lies in 0..24 becomes a note event; note-off
// on a string becomes a release. A note-off, or a note-on of velocity 0,
// for a note other than the string's most recent note-on is stale (in
// legato playing it follows the next note's note-on) and yields false;
// before any note-on on the string it is a release. Everything else, and
// any note message shorter than three bytes, yields false. Every note-on of
// velocity above 0, on any channel, is described in `incoming` when given.
bool DecodeMessage(const unsigned char* data, std::size_t size, const int tuning[kStringCount],
                   int firstChannel, double now, StringNotes& notes, NoteEvent& event,
                   IncomingNote* incoming = nullptr);
