/*
 * Turns a message into an event by its channel's string, first dropping releases that no longer
 * match the note recorded in the caller's StringNotes, then measuring note-ons against the tuning.
 */
#include "Decode.h"

#include <algorithm>

StringNotes::StringNotes() { std::fill(last, last + kStringCount, kNoNote); }

bool DecodeMessage(const unsigned char* data, std::size_t size, const int tuning[kStringCount],
                   int firstChannel, double now, StringNotes& notes, NoteEvent& event,
                   IncomingNote* incoming) {
  if (incoming) *incoming = IncomingNote{};
  if (size < 3) return false;
  const int status = data[0] & 0xF0;
  const int channel = data[0] & 0x0F;
  const int note = data[1];
  const bool noteOn = status == 0x90 && data[2] > 0;
  const int string = StringOfChannel(channel, firstChannel);
  // Filled in before the string check, so a note-on from another channel is still reported, as
  // NotAString.
  if (noteOn && incoming) {
    *incoming = IncomingNote{channel, string, note, data[2], NoteFate::NotAString};
  }
  if (string < 0) return false;

  const bool noteOff = status == 0x80 || (status == 0x90 && data[2] == 0);
  // Recorded before the fret check, so even a note out of range makes earlier ones stale: after 60
  // then 62, a note-off for 60 is dropped.
  if (noteOn) notes.last[string] = note;
  if (noteOff && notes.last[string] != kNoNote && notes.last[string] != note) return false;

  if (status == 0x90) {
    // Worked out in 64 bits: a tuning typed with a far-off octave is close
    // to INT_MIN, and the difference would overflow an int.
    const long long offset = static_cast<long long>(note) - tuning[string];
    if (offset < 0 || offset > kMaxFret) {
      if (noteOn && incoming)
        incoming->fate = offset < 0 ? NoteFate::BelowOpen : NoteFate::AboveTop;
      return false;
    }
    if (noteOn && incoming) incoming->fate = NoteFate::Held;
    const int fret = static_cast<int>(offset);
    // The pitch is rebuilt on standard tuning: with tuning[string] at 38, input 40 is fret 2 and
    // gives kStandardTuning[string] + 2.
    event = NoteEvent{now, string, fret, data[2], kStandardTuning[string] + fret, false, 0};
    return true;
  }
  if (status == 0x80) {
    event = NoteEvent{now, string, 0, 0, 0, false, 0};
    return true;
  }
  return false;
}
