/*
 * Turns raw MIDI bytes into string events, checking each message against the per-string memory in
 * StringNotes before any fret is worked out.
 */
#include "Decode.h"

#include <algorithm>

StringNotes::StringNotes() { std::fill(last, last + kStringCount, kNoNote); }

bool DecodeMessage(const unsigned char* data, std::size_t size, const int tuning[kStringCount],
                   double now, StringNotes& notes, NoteEvent& event) {
  if (size < 3) return false;
  const int status = data[0] & 0xF0;
  const int string = data[0] & 0x0F;
  if (string >= kStringCount) return false;
  const int note = data[1];

  const bool noteOn = status == 0x90 && data[2] > 0;
  const bool noteOff = status == 0x80 || (status == 0x90 && data[2] == 0);
  // Stored before the fret check, so even a note-on that yields no event makes the previous note's
  // later release stale.
  if (noteOn) notes.last[string] = note;
  if (noteOff && notes.last[string] != kNoNote && notes.last[string] != note) return false;

  if (status == 0x90) {
    // Worked out in 64 bits: a tuning typed with a far-off octave is close
    // to INT_MIN, and the difference would overflow an int.
    const long long offset = static_cast<long long>(note) - tuning[string];
    if (offset < 0 || offset > kMaxFret) return false;
    const int fret = static_cast<int>(offset);
    // With string index 5 tuned to 38, note 41 gives fret 3 and output note 40 + 3 = 43.
    event = NoteEvent{now, string, fret, data[2], kStandardTuning[string] + fret, false};
    return true;
  }
  if (status == 0x80) {
    event = NoteEvent{now, string, 0, 0, 0, false};
    return true;
  }
  return false;
}
